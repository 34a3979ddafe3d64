package cn.marvo.sample;

import com.sun.net.httpserver.HttpExchange;
import com.sun.net.httpserver.HttpServer;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.io.PrintStream;
import java.net.InetAddress;
import java.net.InetSocketAddress;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import java.util.HashMap;
import java.util.Map;
import java.util.concurrent.Executors;

/**
 * A stand-in for Velquin's backend that speaks its protocol towards the desktop shell: it
 * listens on the address and port it is given (port 0: a free one), prints the readiness
 * line, prints the restore marker after it when asked to restore, and ends when its parent
 * ends. It serves the test pages packed under pages/ in the jar.
 *
 * Environment (for tests): VELQUIN_SAMPLE_PAGE names the page "/" serves (default
 * index.html); VELQUIN_SAMPLE_REPORT names a file that POST /report appends its body to, as
 * one line; VELQUIN_SAMPLE_FAIL makes the start fail: the text goes to standard error, then
 * the failure line to standard output; VELQUIN_SAMPLE_DELAY_MS delays the start;
 * VELQUIN_SAMPLE_DRIVER is the address GET /driver answers (driven.html takes its calls there).
 */
public final class SampleBackend {
    private static final PrintStream OUT =
            new PrintStream(System.out, true, StandardCharsets.UTF_8);
    private static final PrintStream ERR =
            new PrintStream(System.err, true, StandardCharsets.UTF_8);

    public static void main(String[] args) throws Exception {
        Map<String, String> options = new HashMap<>();
        for (String arg : args) {
            if (!arg.startsWith("--")) continue;
            int eq = arg.indexOf('=');
            if (eq > 2) options.put(arg.substring(2, eq), arg.substring(eq + 1));
        }
        if (Boolean.getBoolean("orlap.watch-parent")) watchParent();

        String delay = System.getenv("VELQUIN_SAMPLE_DELAY_MS");
        if (delay != null && !delay.isBlank()) Thread.sleep(Long.parseLong(delay.trim()));

        String fail = System.getenv("VELQUIN_SAMPLE_FAIL");
        if (fail != null) {
            ERR.println(fail);
            Thread.sleep(300);  // lets the shell's watcher see the error before the failure
            OUT.println("***************************");
            OUT.println("APPLICATION FAILED TO START");
            OUT.println("***************************");
            System.exit(1);
        }

        String address = options.getOrDefault("server.address", "127.0.0.1");
        int port = Integer.parseInt(options.getOrDefault("server.port", "0"));
        String dataDir = options.get("orlap.data-dir");
        String restoreStage = options.get("orlap.restore-stage");
        OUT.println("Starting SampleBackend with data dir " + (dataDir == null ? "(default)" : dataDir));

        HttpServer server =
                HttpServer.create(new InetSocketAddress(InetAddress.getByName(address), port), 0);
        server.setExecutor(Executors.newCachedThreadPool(r -> {
            Thread t = new Thread(r);
            t.setDaemon(true);
            return t;
        }));
        server.createContext("/", SampleBackend::handle);
        server.start();

        OUT.println("Tomcat started on port " + server.getAddress().getPort()
                + " (http) with context path ''");
        if (restoreStage != null) {
            OUT.println("restoring from " + restoreStage);
            OUT.println("ORLAP_RESTORE_OK");
        }
        // Serves until the process is ended (by the shell, or when its parent has gone).
        Thread.currentThread().join();
    }

    // The shell's process ending, not a closed pipe, ends the backend: the shell stops
    // reading standard output once the backend is ready.
    private static void watchParent() {
        long parent = ProcessHandle.current().parent().map(ProcessHandle::pid).orElse(-1L);
        Thread watcher = new Thread(() -> {
            for (;;) {
                long now = ProcessHandle.current().parent().map(ProcessHandle::pid).orElse(-1L);
                if (now != parent) Runtime.getRuntime().halt(0);
                try {
                    Thread.sleep(200);
                } catch (InterruptedException e) {
                    return;
                }
            }
        }, "watch-parent");
        watcher.setDaemon(true);
        watcher.start();
    }

    private static void handle(HttpExchange exchange) throws IOException {
        try (exchange) {
            String path = exchange.getRequestURI().getPath();
            if (path.equals("/report")) {
                report(exchange);
                return;
            }
            if (path.equals("/driver")) {
                String driver = System.getenv("VELQUIN_SAMPLE_DRIVER");
                byte[] body = (driver == null ? "" : driver.trim()).getBytes(StandardCharsets.UTF_8);
                send(exchange, 200, "text/plain; charset=utf-8", body);
                return;
            }
            if (path.equals("/")) {
                String page = System.getenv("VELQUIN_SAMPLE_PAGE");
                path = "/" + (page == null || page.isBlank() ? "index.html" : page.trim());
            }
            if (path.contains("..") || path.contains("\\")) {
                send(exchange, 400, "text/plain", "bad path".getBytes(StandardCharsets.UTF_8));
                return;
            }
            try (InputStream in = SampleBackend.class.getResourceAsStream("/pages" + path)) {
                if (in == null) {
                    send(exchange, 404, "text/plain", "not found".getBytes(StandardCharsets.UTF_8));
                    return;
                }
                send(exchange, 200, contentType(path), in.readAllBytes());
            }
        }
    }

    private static synchronized void report(HttpExchange exchange) throws IOException {
        if (!exchange.getRequestMethod().equals("POST")) {
            send(exchange, 405, "text/plain", new byte[0]);
            return;
        }
        String body = new String(exchange.getRequestBody().readAllBytes(), StandardCharsets.UTF_8);
        String file = System.getenv("VELQUIN_SAMPLE_REPORT");
        if (file != null && !file.isBlank()) {
            String line = body.replace("\r", "\\r").replace("\n", "\\n") + "\n";
            Files.writeString(Path.of(file), line, StandardCharsets.UTF_8,
                    StandardOpenOption.CREATE, StandardOpenOption.APPEND);
        }
        send(exchange, 204, "text/plain", null);
    }

    private static void send(HttpExchange exchange, int status, String type, byte[] body)
            throws IOException {
        exchange.getResponseHeaders().set("Content-Type", type);
        exchange.getResponseHeaders().set("Cache-Control", "no-store");
        if (body == null) {
            exchange.sendResponseHeaders(status, -1);
            return;
        }
        exchange.sendResponseHeaders(status, body.length == 0 ? -1 : body.length);
        if (body.length > 0) {
            try (OutputStream out = exchange.getResponseBody()) {
                out.write(body);
            }
        }
    }

    private static String contentType(String path) {
        if (path.endsWith(".html")) return "text/html; charset=utf-8";
        if (path.endsWith(".js")) return "text/javascript; charset=utf-8";
        if (path.endsWith(".css")) return "text/css; charset=utf-8";
        if (path.endsWith(".json")) return "application/json";
        if (path.endsWith(".png")) return "image/png";
        return "application/octet-stream";
    }
}
