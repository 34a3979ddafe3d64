#pragma once
// The update manifest's address, a setting of the build (VELQUIN_UPDATE_HOST).

namespace velquin::updater {

const char* update_manifest_url();

}  // namespace velquin::updater
