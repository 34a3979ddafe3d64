// The one place that knows how a page reaches the shell's native commands. Pages call only
// velquinSample.invoke / listen / report; adapt this file when the bridge changes.
(function () {
    "use strict";

    // The shell's one internal global; it holds invoke, listen and unlisten.
    function bridge() {
        return window.__velquin_bridge;
    }

    function invokeFunction() {
        return bridge() && bridge().invoke;
    }

    // Calls a native command with named JSON arguments; resolves with its answer, rejects
    // with its error text.
    function invoke(command, args) {
        const fn = invokeFunction();
        if (typeof fn !== "function") {
            return Promise.reject(new Error("the command bridge is not available"));
        }
        return fn(command, args === undefined ? {} : args);
    }

    // Listens for a page event (e.g. "marvo://update-progress") through the shell's built-in
    // event commands; resolves with a function that stops listening.
    function listen(event, handler) {
        const b = bridge();
        if (!b || typeof b.listen !== "function") {
            return Promise.reject(new Error("event listening is not available"));
        }
        return b.listen(event, handler).then((id) => () => b.unlisten(event, id));
    }

    // Appends one JSON line to the test's report file (VELQUIN_SAMPLE_REPORT). One request at
    // a time, so that the lines keep the order of the calls.
    let lastReport = Promise.resolve();
    function report(value) {
        const body = JSON.stringify(value);
        const sent = lastReport.then(() => fetch("/report", {method: "POST", body: body}));
        lastReport = sent.catch(() => undefined);
        return sent;
    }

    // Runs a command and reports its outcome as {command, ok, value | error}.
    async function invokeAndReport(command, args) {
        try {
            const value = await invoke(command, args);
            await report({command: command, ok: true, value: value === undefined ? null : value});
            return {ok: true, value: value};
        } catch (e) {
            const error = e instanceof Error ? e.message : String(e);
            await report({command: command, ok: false, error: error});
            return {ok: false, error: error};
        }
    }

    window.velquinSample = {
        invoke: invoke,
        listen: listen,
        report: report,
        invokeAndReport: invokeAndReport,
        hasBridge: function () {
            return typeof invokeFunction() === "function";
        },
    };
})();
