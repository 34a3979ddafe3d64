// What every host's bridge does once its transport has a call: the grant check on the engine's
// word, routing, answers once, the event built-ins' arguments.
#include "shell/page_call_route.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/permissions.h"
#include "shell/event_args.h"
#include "shell/pending_calls.h"

namespace velquin::shell {
namespace {

// Tests the transport-independent steps of a page call. check_page_call decides from the engine's
// origin, the document URL, the window label, the app host and the backend port whether a
// command's grant applies. route_page_call sends event built-ins, handler commands and unknown
// names their separate ways. Responders deliver only one answer, PendingCalls holds calls by id,
// and the event argument readers validate names and handler ids. Answer records what a responder
// delivered and counts deliveries, so a second delivery would show.
constexpr const char* kHost = "https://velquin.localhost";

// Built on first use and shared by every test in this file.
const config::Permissions& permissions() {
    static const config::Permissions p = config::build_permissions();
    return p;
}

struct Answer {
    int count = 0;
    bool ok = false;
    Json value;
};

// The lambda holds its own shared_ptr to the Answer, so the record outlives the responder and the
// test can read it after the call.
Responder responder_into(std::shared_ptr<Answer> answer) {
    return Responder(std::make_shared<OnceChannel>([answer](bool ok, Json value) {
        ++answer->count;
        answer->ok = ok;
        answer->value = std::move(value);
    }));
}

TEST(CheckPageCall, JudgesTheEnginesOriginAndAddress) {
    struct Case {
        const char* origin;
        const char* url;
        const char* window;
        bool allowed;
    } cases[] = {
        {"http://127.0.0.1:18081", "http://127.0.0.1:18081/", "main", true},
        {"https://velquin.localhost", "https://velquin.localhost/index.html", "main", true},
        {"https://evil.example", "https://evil.example/", "main", false},
        {"http://127.0.0.1:18081", "https://evil.example/", "main", false},
        {nullptr, "http://127.0.0.1:18081/", "main", false},
        {"http://127.0.0.1:18081", "http://127.0.0.1:18081/", "error", false},
        // Another local server than the backend this shell started.
        {"http://127.0.0.1:18082", "http://127.0.0.1:18082/", "main", false},
    };
    // Allowed are loopback on the backend port 18081 and the app host itself. Refused are any
    // other origin, a URL that disagrees with an allowed origin, a missing origin, the window
    // "error", and loopback on port 18082 rather than 18081.
    for (const auto& c : cases) {
        auto allowed =
            check_page_call(permissions(), "app_version", c.window, c.origin, c.url, kHost, 18081);
        EXPECT_EQ(static_cast<bool>(allowed), c.allowed) << c.url;
        // Every refusal carries the same ACL message whatever the reason.
        if (!allowed) {
            EXPECT_EQ(allowed.error(), "Command app_version not allowed by ACL");
        }
    }
}

TEST(RoutePageCall, BuiltInsHandlerAndUnknownNames) {
    std::vector<std::string> built_ins, handled;
    PageCommandHandler handler = [&](PageCall& call) {
        if (call.command != "app_version") return false;
        handled.push_back(call.command);
        call.respond.resolve("0.1.20");
        return true;
    };
    auto built_in = [&](PageCall& call) { built_ins.push_back(call.command); };
    // The event built-in reaches built_in and app_version reaches the handler. no_such is served
    // by neither, so it is rejected exactly once with a not-found message.
    for (const char* name : {"plugin:event|listen", "app_version", "no_such"}) {
        auto answer = std::make_shared<Answer>();
        PageCall call{name, Json::object(), AppHandle(), responder_into(answer)};
        route_page_call(call, handler, built_in);
        if (std::string(name) == "no_such") {
            EXPECT_EQ(answer->count, 1);
            EXPECT_FALSE(answer->ok);
            EXPECT_EQ(answer->value, "Command no_such not found");
        }
    }
    EXPECT_EQ(built_ins, std::vector<std::string>{"plugin:event|listen"});
    EXPECT_EQ(handled, std::vector<std::string>{"app_version"});
    auto answer = std::make_shared<Answer>();
    PageCall call{"app_version", Json::object(), AppHandle(), responder_into(answer)};
    // With no handler, even a command the handler would have served is reported as not found.
    route_page_call(call, nullptr, built_in);
    EXPECT_EQ(answer->value, "Command app_version not found");
}

TEST(OnceChannel, OnlyTheFirstAnswerIsDelivered) {
    auto answer = std::make_shared<Answer>();
    Responder respond = responder_into(answer);
    // After the first resolve, the later reject and resolve are dropped, which leaves count 1 and
    // value 1.
    respond.resolve(1);
    respond.reject("late");
    respond.resolve(2);
    EXPECT_EQ(answer->count, 1);
    EXPECT_TRUE(answer->ok);
    EXPECT_EQ(answer->value, 1);
}

TEST(PendingCalls, TakenOnceAndByDocument) {
    struct Call {
        int document;
    };
    PendingCalls<Call> calls;
    auto a = calls.add({1});
    auto b = calls.add({2});
    auto c = calls.add({1});
    EXPECT_NE(a, b);
    EXPECT_TRUE(calls.take(b).has_value());
    EXPECT_FALSE(calls.take(b).has_value());
    // take_if removes and returns every call matching the predicate. Here that is a and c, of
    // document 1, because b was already taken.
    auto gone = calls.take_if([](const Call& call) { return call.document == 1; });
    EXPECT_EQ(gone.size(), 2u);
    EXPECT_FALSE(calls.contains(a));
    EXPECT_FALSE(calls.contains(c));
    EXPECT_EQ(calls.size(), 0u);
    EXPECT_GT(calls.add({3}), c);  // ids are never reused
}

TEST(EventArgs, NamesAndHandlerIds) {
    auto call = [](Json args) { return PageCall{"plugin:event|listen", std::move(args), {}, {}}; };
    EXPECT_EQ(read_event_name(call({{"event", "marvo://update-progress"}})).value(),
              "marvo://update-progress");
    auto bad = read_event_name(call({{"event", "a b"}}));
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(),
              "invalid args `event` for command `plugin:event|listen`: event names may hold only "
              "letters, digits, '-', '/', ':' and '_'");
    EXPECT_FALSE(read_event_name(call({{"event", ""}})));
    // 9007199254740991 is 2^53 - 1, the largest integer a JavaScript number holds exactly; the
    // next integer is refused.
    EXPECT_EQ(read_handler_id(call({{"handler", 9007199254740991ull}})).value(),
              9007199254740991ull);
    auto unsafe = read_handler_id(call({{"handler", 9007199254740992ull}}));
    ASSERT_FALSE(unsafe);
    EXPECT_EQ(unsafe.error(),
              "invalid args `handler` for command `plugin:event|listen`: the handler id is not a "
              "safe integer");
    // event_message wraps the payload in one object together with the event name and the handler
    // id.
    EXPECT_EQ(event_message("e", 3, Json{{"a", 1}}).dump(),
              R"({"event":"e","id":3,"payload":{"a":1}})");
}

}  // namespace
}  // namespace velquin::shell
