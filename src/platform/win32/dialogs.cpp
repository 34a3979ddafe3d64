/*
 * Shows the Windows folder picker and save-file dialog. pick_folder sets up a COM apartment for
 * the call and fills a BROWSEINFOW with the prompt and a callback that preselects the initial
 * folder. It then turns the returned item list into a path and frees the list; a cancel gives an
 * empty optional and a failure gives an error. choose_save_path prefills a large buffer with the
 * suggested name and returns nothing for a cancel and an error alike.
 */
#include "platform/dialogs.h"

#include <windows.h>
// The shell headers need windows.h first.
#include <commdlg.h>
#include <shlobj.h>

#include <cstdio>
#include <system_error>
#include <vector>

#include "platform/win32/com_apartment.h"
#include "platform/win32/wide.h"

namespace velquin::platform {
namespace {

namespace fs = std::filesystem;

constexpr UINT kFolderPickerFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_NEWDIALOGSTYLE;
// The flag and message values are pinned, so headers that define them differently fail the build.
static_assert(kFolderPickerFlags == 0x51);
static_assert(BFFM_INITIALIZED == 1 && BFFM_SETSELECTIONW == 0x467);

// Opens the dialog with the initial folder (the callback data) selected.
int CALLBACK folder_picker_callback(HWND dialog, UINT message, LPARAM, LPARAM data) {
    // The data is the initial folder's text pointer, set in lParam below; 0 means there is no
    // initial folder and leaves the dialog's own default.
    if (message == BFFM_INITIALIZED && data != 0)
        SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, data);
    return 0;
}

std::string hresult_text(HRESULT hr) {
    char hex[9];
    // The code is masked to 32 bits and printed as eight upper-case hex digits, which fill the
    // nine-byte buffer with its terminator; E_FAIL, for example, prints 80004005.
    std::snprintf(hex, sizeof hex, "%08lX", static_cast<unsigned long>(hr) & 0xFFFFFFFFUL);
    return std::string("初始化系统对话框组件失败（HRESULT 0x") + hex + "）";
}

// The dialogs want a full path; a folder that cannot be made one is left to their default.
std::wstring full_path_text(const fs::path& folder) {
    std::error_code ec;
    const fs::path full = fs::absolute(folder, ec);
    // When absolute fails, the path is passed as given rather than dropped.
    return ec ? folder.native() : full.native();
}

}  // namespace

Result<std::optional<fs::path>> pick_folder(const FolderPickerRequest& request) {
    const win32::ComApartment apartment;
    // RPC_E_CHANGED_MODE passes this check; only other set-up failures stop before any dialog
    // shows.
    if (!apartment.usable()) return make_error(hresult_text(apartment.result()));

    const std::wstring prompt = win32::to_wide(request.prompt);
    // `initial` must outlive SHBrowseForFolderW, because the callback receives a pointer into it.
    const std::wstring initial = request.initial_dir ? full_path_text(*request.initial_dir) : L"";
    wchar_t display_name[MAX_PATH] = {};
    BROWSEINFOW info{};
    info.hwndOwner = nullptr;
    info.pidlRoot = nullptr;
    info.pszDisplayName = display_name;
    info.lpszTitle = prompt.c_str();
    info.ulFlags = kFolderPickerFlags;
    info.lpfn = folder_picker_callback;
    info.lParam = request.initial_dir ? reinterpret_cast<LPARAM>(initial.c_str()) : 0;
    info.iImage = 0;

    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
    // A cancelled dialog is a success with no folder.
    if (chosen == nullptr) return std::optional<fs::path>();
    wchar_t path[MAX_PATH] = {};
    const BOOL ok = SHGetPathFromIDListW(chosen, path);
    // The item list is freed before the check, so neither outcome leaks it.
    CoTaskMemFree(chosen);
    if (!ok) return make_error("无法读取所选文件夹的路径");
    std::size_t length = 0;
    while (length < MAX_PATH && path[length] != L'\0') ++length;
    return std::optional<fs::path>(fs::path(std::wstring(path, length)));
}

std::optional<fs::path> choose_save_path(const SaveFileRequest& request) {
    // 32768 wide characters hold the longest Windows path and its terminator.
    std::vector<wchar_t> file(32768, L'\0');
    const std::wstring suggested = win32::to_wide(request.suggested_name);
    // The copy is cut short to leave at least one trailing NUL, because copy writes no terminator.
    suggested.copy(file.data(), std::min(suggested.size(), file.size() - 1));
    const std::wstring start = request.start_dir ? full_path_text(*request.start_dir) : L"";

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = nullptr;
    dialog.lpstrFilter = nullptr;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrInitialDir = start.empty() ? nullptr : start.c_str();
    dialog.lpstrTitle = nullptr;
    dialog.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
    // Cancel and dialog failure both return nothing, and the caller cannot tell them apart.
    if (!GetSaveFileNameW(&dialog)) return std::nullopt;
    const std::wstring chosen(file.data());
    if (chosen.empty()) return std::nullopt;
    return fs::path(chosen);
}

}  // namespace velquin::platform
