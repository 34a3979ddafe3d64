// Checks the hand-written WebView2 declarations against the facts read from Microsoft's SDK
// header: every method's vtable slot, every interface's slot count and every IID. A slot out
// of place would make the host call the wrong runtime method without any compiler warning.
#include "shell/win32/webview2.h"

#include <gtest/gtest.h>

#include "webview_standin/vtable_slot.h"

#include <cstddef>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// Printed with each slot mismatch, so a failure names the header the fact rows were read from.
constexpr char kWebView2SdkHeader[] =
    "m417z/WindowsAppSDK-Index: Microsoft.WindowsAppSDK/deps/Microsoft.Web.WebView2/1.0.2651.64/"
    "build/native/include/WebView2.h";

using standin::declared_slot_count;
using standin::vtable_slot;

// One row per method: the slot the SDK gives it, next to the slot that vtable_slot computes from
// the hand-written declaration.
struct MethodFact {
    std::string interface_name;
    std::size_t slot;
    std::string method;
    std::size_t declared_slot;
};

// One row per interface. It holds the SDK's base, own member count, total slot count and IID text,
// next to the declared slot count, the declared IID_ constant and the __uuidof value.
struct InterfaceFact {
    std::string name;
    std::string base;
    std::size_t members;
    std::size_t slots;
    std::string iid;
    std::size_t declared_slots;
    IID declared_iid;
    IID uuidof_iid;
};

// The facts header is included twice, each time under different macro definitions. This first pass
// keeps only method rows and expands interface rows to nothing; the second pass does the reverse.
#define VELQUIN_WEBVIEW2_INTERFACE(interface, base, members, slots, iid)
// The trailing comma makes each expansion one element of the initializer list. Naming
// &interface::method also fails the build if the declaration lacks that method.
#define VELQUIN_WEBVIEW2_METHOD(interface, slot, method) \
    {#interface, slot, #method, vtable_slot(&interface::method)},
const std::vector<MethodFact> kMethodFacts = {
#include "webview2_abi_facts.h"
};
#undef VELQUIN_WEBVIEW2_INTERFACE
#undef VELQUIN_WEBVIEW2_METHOD

// Second pass: IID_##interface pastes the interface name onto the constant that the declarations
// define for it.
#define VELQUIN_WEBVIEW2_INTERFACE(interface, base, members, slots, iid) \
    {#interface,                                                         \
     #base,                                                              \
     members,                                                            \
     slots,                                                              \
     iid,                                                                \
     declared_slot_count<interface>(),                                   \
     IID_##interface,                                                    \
     __uuidof(interface)},
#define VELQUIN_WEBVIEW2_METHOD(interface, slot, method)
const std::vector<InterfaceFact> kInterfaceFacts = {
#include "webview2_abi_facts.h"
};
#undef VELQUIN_WEBVIEW2_INTERFACE
#undef VELQUIN_WEBVIEW2_METHOD

// Formats an IID as lowercase 8-4-4-4-12 hex without braces, the form of the fact strings. Data1
// 0x1a gives "0000001a-…". The 36 characters and the terminator fit in 40.
std::string iid_text(const IID& iid) {
    char text[40];
    std::snprintf(text, sizeof text, "%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                  static_cast<unsigned long>(iid.Data1), iid.Data2, iid.Data3, iid.Data4[0],
                  iid.Data4[1], iid.Data4[2], iid.Data4[3], iid.Data4[4], iid.Data4[5],
                  iid.Data4[6], iid.Data4[7]);
    return text;
}

// Gives the slot count of a base interface. IUnknown's three slots are fixed, and other bases are
// looked up among the interface rows. An unknown base records a failure and counts as 0.
std::size_t slots_of(const std::string& interface_name) {
    if (interface_name == "IUnknown") {
        return 3;
    }
    for (const auto& fact : kInterfaceFacts) {
        if (fact.name == interface_name) {
            return fact.slots;
        }
    }
    ADD_FAILURE() << "no fact row for " << interface_name;
    return 0;
}

TEST(WebView2Abi, EveryDeclaredMethodSitsInTheSdkSlot) {
    ASSERT_FALSE(kMethodFacts.empty());
    for (const auto& fact : kMethodFacts) {
        EXPECT_EQ(fact.declared_slot, fact.slot)
            << fact.interface_name << "::" << fact.method << " (SDK: " << kWebView2SdkHeader << ")";
    }
}

TEST(WebView2Abi, EveryInterfaceDeclaresTheSdkSlotsAndNoMore) {
    std::map<std::string, std::multiset<std::size_t>> own_slots;
    for (const auto& fact : kMethodFacts) {
        own_slots[fact.interface_name].insert(fact.slot);
    }
    for (const auto& fact : kInterfaceFacts) {
        SCOPED_TRACE(fact.name);
        // Own methods follow the base's slots. An interface on IUnknown with 4 members owns slots
        // 3 to 6 and has 7 slots in all.
        const std::size_t first = slots_of(fact.base);
        EXPECT_EQ(fact.slots, first + fact.members);
        EXPECT_EQ(fact.declared_slots, fact.slots);

        // Every slot from the first own one up to the total must appear exactly once among this
        // interface's method rows.
        std::multiset<std::size_t> expected;
        for (std::size_t slot = first; slot < fact.slots; ++slot) {
            expected.insert(slot);
        }
        // A multiset also catches a slot listed twice: {3,4,4,6} differs from {3,4,5,6}.
        EXPECT_EQ(own_slots[fact.name], expected) << "the table lists each own slot once";
    }
}

TEST(WebView2Abi, IidsAreTheSdkOnes) {
    for (const auto& fact : kInterfaceFacts) {
        EXPECT_EQ(iid_text(fact.declared_iid), fact.iid) << "IID_" << fact.name;
        EXPECT_EQ(iid_text(fact.uuidof_iid), fact.iid) << "__uuidof(" << fact.name << ")";
    }
    std::set<std::string> distinct;
    for (const auto& fact : kInterfaceFacts) {
        distinct.insert(fact.iid);
    }
    // The set of IID strings is as large as the row list only if no two interfaces share an IID.
    EXPECT_EQ(distinct.size(), kInterfaceFacts.size());
}

// The value types cross the ABI by value or through pointers, so their sizes are facts too.
static_assert(sizeof(COREWEBVIEW2_COLOR) == 4);
// Each size is checked at compile time, so a layout change fails the build instead of a test.
static_assert(sizeof(COREWEBVIEW2_PHYSICAL_KEY_STATUS) == 24);
static_assert(sizeof(EventRegistrationToken) == 8);
static_assert(sizeof(COREWEBVIEW2_WEB_RESOURCE_CONTEXT) == 4);
static_assert(sizeof(COREWEBVIEW2_MOVE_FOCUS_REASON) == 4);
// The whole pointer type is compared, so the return type, calling convention and each of the four
// parameter types must match.
static_assert(std::is_same_v<CreateCoreWebView2EnvironmentWithOptionsFunc,
                             HRESULT(STDAPICALLTYPE*)(
                                 PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                                 ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*)>);

}  // namespace
