/*
 * Checks the Windows environment helpers against variables the tests set themselves: unset, empty,
 * non-Latin and malformed UTF-16 values, very long values, the temp folder and the program's own
 * paths. ScopedEnv sets a variable for its lifetime and deletes it when destroyed.
 */
#include "platform/env.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "support.h"

namespace p = velquin::platform;

namespace {

// Sets a variable for one test and removes it afterwards.
struct ScopedEnv {
    explicit ScopedEnv(const wchar_t* name, const wchar_t* value) : name_(name) {
        SetEnvironmentVariableW(name, value);
    }
    // Passing nullptr deletes the variable. Only the pointer is kept, so the name must outlive the
    // guard, as literals do.
    ~ScopedEnv() { SetEnvironmentVariableW(name_, nullptr); }
    const wchar_t* name_;
};

}  // namespace

TEST(Win32Env, ReadEnvTellsUnsetEmptyUnicodeAndBrokenUtf16Apart) {
    ScopedEnv empty(L"VELQUIN_T_EMPTY", L"");
    ScopedEnv chinese(L"VELQUIN_T_ZH", L"\u6570\u636E D:\\\u9898\u5E93");
    // A high surrogate followed by an ordinary letter is malformed UTF-16, so the reader must
    // report NotUnicode and env_text must give nothing.
    const wchar_t lone[] = {L'a', static_cast<wchar_t>(0xD800), L'b', 0};
    ScopedEnv broken(L"VELQUIN_T_BROKEN", lone);

    EXPECT_EQ(p::read_env("VELQUIN_T_UNSET").state, p::EnvState::Unset);
    const auto e = p::read_env("VELQUIN_T_EMPTY");
    EXPECT_EQ(e.state, p::EnvState::Set);
    EXPECT_EQ(e.value, "");
    const auto z = p::read_env("VELQUIN_T_ZH");
    EXPECT_EQ(z.state, p::EnvState::Set);
    EXPECT_EQ(z.value, "数据 D:\\题库");
    EXPECT_EQ(p::read_env("VELQUIN_T_BROKEN").state, p::EnvState::NotUnicode);
    EXPECT_FALSE(p::env_text("VELQUIN_T_BROKEN"));
    // Windows variable names are matched without regard to letter case.
    EXPECT_EQ(p::env_text("velquin_t_zh"), "数据 D:\\题库");
}

TEST(Win32Env, LongValuesAreReadWhole) {
    const std::wstring value(5000, L'\u9898');
    ScopedEnv long_one(L"VELQUIN_T_LONG", value.c_str());
    const auto text = p::env_text("VELQUIN_T_LONG");
    ASSERT_TRUE(text);
    // Each U+9898 takes three bytes in UTF-8, so 5000 of them must convert to 15000 bytes.
    EXPECT_EQ(text->size(), 5000u * 3);
}

TEST(Win32Env, TempDirFollowsTmpThenTemp) {
    velquin::wintest::TempDir dir;
    const std::wstring tmp = dir.path().wstring();
    // tmp is declared before t, so it outlives the guard that holds its pointer.
    ScopedEnv t(L"TMP", tmp.c_str());
    // GetTempPathW ends the folder with a separator; the folder itself is what counts.
    EXPECT_EQ(std::filesystem::path(p::temp_dir()).lexically_normal(),
              (dir.path() / "").lexically_normal());
}

TEST(Win32Env, ExecutablePathAndCurrentDirAreFullPaths) {
    const auto exe = p::executable_path();
    ASSERT_TRUE(exe) << exe.error();
    EXPECT_TRUE(exe->is_absolute());
    EXPECT_EQ(exe->filename(), "win32_platform_tests.exe");
    const auto cwd = p::current_dir();
    ASSERT_TRUE(cwd);
    EXPECT_TRUE(cwd->is_absolute());
}
