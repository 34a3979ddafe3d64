#include "updater/manifest_url.h"

// Alone in its file so that a test build can bind another host without rebuilding the updater.
namespace velquin::updater {

const char* update_manifest_url() {
    return "https://" VELQUIN_UPDATE_HOST "/updates/latest.json";
}

}  // namespace velquin::updater
