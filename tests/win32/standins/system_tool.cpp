// Stand-ins for the system tools that Wine lacks or only stubs, chosen by the file name this
// program is copied under:
//   tasklist.exe  /FI "IMAGENAME eq NAME": one line per running process of that image name
//   find.exe      /I "TEXT": the lines of standard input holding TEXT (ASCII letter case
//                 ignored); exit code 0 when there is one, else 1
//   certutil.exe  -hashfile FILE SHA256: the tool's three-line answer
//   marvo-setup-*.exe  (the installer) writes its command line after the program name to
//                 installer-args.txt in the folder given by /D=
//   any other name (the installed program) writes started.txt beside itself
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which they need.
#include <bcrypt.h>
#include <tlhelp32.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "platform/win32/wide.h"

namespace {

namespace w = velquin::platform::win32;

std::wstring lower(std::wstring s) {
    for (auto& c : s) c = static_cast<wchar_t>(towlower(c));
    return s;
}

int tasklist(int argc, wchar_t** argv) {
    std::wstring name;
    for (int i = 1; i + 1 < argc; ++i) {
        const std::wstring filter = argv[i + 1];
        if (lower(argv[i]) == L"/fi" && lower(filter).rfind(L"imagename eq ", 0) == 0)
            name = lower(filter.substr(13));
    }
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    bool any = false;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        if (lower(entry.szExeFile) != name) continue;
        any = true;
        std::printf("%s %lu Console 1 1,000 K\r\n", w::from_wide_lossy(entry.szExeFile).c_str(),
                    entry.th32ProcessID);
    }
    CloseHandle(snapshot);
    if (!any) std::printf("INFO: No tasks are running which match the specified criteria.\r\n");
    return 0;
}

int find(int argc, wchar_t** argv) {
    if (argc != 3 || lower(argv[1]) != L"/i") return 2;
    std::string needle = w::from_wide_lossy(argv[2]);
    for (auto& c : needle) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string input((std::istreambuf_iterator<char>(std::cin.rdbuf())), {});
    bool found = false;
    std::size_t start = 0;
    while (start < input.size()) {
        std::size_t end = input.find('\n', start);
        if (end == std::string::npos) end = input.size();
        std::string line = input.substr(start, end - start);
        std::string folded = line;
        for (auto& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (folded.find(needle) != std::string::npos) {
            found = true;
            std::printf("%s\n", line.c_str());
        }
        start = end + 1;
    }
    return found ? 0 : 1;
}

int certutil(int argc, wchar_t** argv) {
    if (argc != 4 || lower(argv[1]) != L"-hashfile" || lower(argv[3]) != L"sha256") return 2;
    std::ifstream in(std::filesystem::path(argv[2]), std::ios::binary);
    if (!in) return 3;
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    BCRYPT_ALG_HANDLE alg = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    unsigned char digest[32];
    if (BCryptOpenAlgorithmProvider(&alg, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0 ||
        BCryptCreateHash(alg, &hash, nullptr, 0, nullptr, 0, 0) != 0 ||
        BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())),
                       static_cast<ULONG>(bytes.size()), 0) != 0 ||
        BCryptFinishHash(hash, digest, sizeof digest, 0) != 0)
        return 4;
    BCryptDestroyHash(hash);
    BCryptCloseAlgorithmProvider(alg, 0);
    std::printf("SHA256 hash of %s:\r\n", w::from_wide_lossy(argv[2]).c_str());
    for (unsigned char b : digest) std::printf("%02x", b);
    std::printf("\r\nCertUtil: -hashfile command completed successfully.\r\n");
    return 0;
}

// The raw command line after the program's own (possibly quoted) name.
std::wstring arguments_text() {
    std::wstring line = GetCommandLineW();
    std::size_t at = 0;
    if (!line.empty() && line[0] == L'"') {
        at = line.find(L'"', 1);
        at = at == std::wstring::npos ? line.size() : at + 1;
    } else {
        at = line.find(L' ');
        if (at == std::wstring::npos) at = line.size();
    }
    while (at < line.size() && line[at] == L' ') ++at;
    return line.substr(at);
}

void write_text(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    _setmode(_fileno(stdout), _O_BINARY);
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::filesystem::path me(self);
    const std::wstring name = lower(me.filename().wstring());
    if (name == L"tasklist.exe") return tasklist(argc, argv);
    if (name == L"find.exe") return find(argc, argv);
    if (name == L"certutil.exe") return certutil(argc, argv);
    if (name.rfind(L"marvo-setup-", 0) == 0) {
        for (int i = 1; i < argc; ++i) {
            const std::wstring arg = argv[i];
            if (arg.rfind(L"/D=", 0) == 0)
                write_text(std::filesystem::path(arg.substr(3)) / L"installer-args.txt",
                           w::from_wide_lossy(arguments_text()));
        }
        return 0;
    }
    write_text(me.parent_path() / L"started.txt", "started");
    return 0;
}
