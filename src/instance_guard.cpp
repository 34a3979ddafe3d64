#include "instance_guard.h"

#include "config/app_context.h"
#include "log/log.h"
#include "platform/single_instance.h"

namespace velquin {

bool handled_as_second_instance() {
    if (platform::claim_single_instance("cn.marvo.desktop.single.instance", config::kIdentifier) !=
        platform::InstanceRole::AlreadyRunning)
        return false;
    platform::activate_window_titled("Velquin");
    log::log_line("已有Velquin实例在运行，激活既有窗口后本实例退出");
    return true;
}

}  // namespace velquin
