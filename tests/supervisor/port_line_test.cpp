/*
 * Table test of parse_port on the text that follows the port marker. The rows accept one digit
 * token, bare or in parentheses, with Unicode white space around it, leading zeros or a trailing
 * non-ASCII suffix. They reject a missing token, values above 65535, other characters inside the
 * token, and empty or blank input.
 */
#include "supervisor/port_line.h"

#include <gtest/gtest.h>

using velquin::supervisor::parse_port;

TEST(PortLine, RestAfterTheMarkerTable) {
    struct Case {
        const char* rest;
        std::optional<std::uint16_t> port;
    } cases[] = {
        {" 8080 (http) with context path ''", 8080},
        {" 0", 0},
        {" 08080", 8080},
        {" (8080)", 8080},
        {"\u3000\t8080\u00A0more", 8080},  // Unicode white space around the token
        {" 65535", 65535},
        {" 00000000000000065535", 65535},
        {" (s): 8080 (http)", std::nullopt},  // the first token holds no digits
        {": 8080", std::nullopt},
        {" 65536", std::nullopt},
        {" 99999999999999999999", std::nullopt},
        {" 8080/8081", std::nullopt},
        {" 80a80", std::nullopt},
        {" 8080端口", 8080},
        {"", std::nullopt},
        {"   ", std::nullopt},
    };
    // Wrapping rest in brackets makes leading or trailing white space visible when a row fails.
    for (const auto& c : cases) EXPECT_EQ(parse_port(c.rest), c.port) << "rest: [" << c.rest << "]";
}
