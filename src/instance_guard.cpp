/*
 * Claims the single-instance lock under a fixed name and the app identifier; only a claim
 * reporting AlreadyRunning leads to activating the owner's window before exit.
 */
#include "instance_guard.h"

#include "config/app_context.h"
#include "log/log.h"
#include "platform/single_instance.h"

namespace velquin {

std::optional<int> single_instance_exit() {
    auto claim =
        platform::claim_single_instance("cn.marvo.desktop.single.instance", config::kIdentifier);
    if (!claim) {
        log::log_line("无法使用单实例锁，本实例退出：" + claim.error());
        return 1;
    }
    if (claim->role != platform::InstanceRole::AlreadyRunning) return std::nullopt;
    platform::activate_instance_window("Velquin", claim->owner);
    log::log_line("已有Velquin实例在运行，激活既有窗口后本实例退出");
    return 0;
}

}  // namespace velquin
