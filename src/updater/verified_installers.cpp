/*
 * Keeps a mutex-guarded map from installer path to the file stamp and hash it had when verified. A
 * later caller gets the record only while the file's current stamp still equals the recorded one.
 */
#include "updater/verified_installers.h"

namespace velquin::updater {

std::optional<FileIdentity> identify_file(const std::filesystem::path& file) {
    return platform::own_file_stamp(file);
}

bool VerifiedInstallers::remember(const std::filesystem::path& file, const FileIdentity& before,
                                  std::string sha256) {
    // The stamp is read before the lock is taken, so file I/O never holds other callers up; a
    // changed or unreadable file also erases any earlier record.
    const auto now = identify_file(file);
    std::lock_guard guard(lock_);
    if (!now || *now != before) {
        records_.erase(file);
        return false;
    }
    records_[file] = VerifiedInstaller{before, std::move(sha256)};
    return true;
}

void VerifiedInstallers::forget(const std::filesystem::path& file) {
    std::lock_guard guard(lock_);
    records_.erase(file);
}

std::optional<VerifiedInstaller> VerifiedInstallers::unchanged(
    const std::filesystem::path& file) const {
    // Read outside the lock as in remember; a missing record, an unreadable stamp or a differing
    // stamp all give nullopt.
    const auto now = identify_file(file);
    std::lock_guard guard(lock_);
    const auto found = records_.find(file);
    if (!now || found == records_.end() || *now != found->second.identity) return std::nullopt;
    return found->second;
}

}  // namespace velquin::updater
