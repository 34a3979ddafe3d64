"""What the shell's end-to-end tests share."""

from pathlib import Path

from harness import Session

BEIGE = (0xEF, 0xEC, 0xE2)
SEAL_RED = (0xC3, 0x27, 0x2B)
TEXT_GREY = (0x6B, 0x67, 0x5E)
BUTTON = (0x1A, 0x1A, 0x18)
NOTICE = "已有Velquin实例在运行，激活既有窗口后本实例退出"

# The sample backend beside the built program waits this long before it names its port, so
# the main window keeps the loading page for the whole test.
SLOW_BACKEND = {"VELQUIN_SAMPLE_DELAY_MS": "120000"}


def session(test, **kwargs):
    return Session(test, env=SLOW_BACKEND, **kwargs)


def error_title(error):
    return "Velquin启动失败：" + error[:80]


def wm_state(session, window):
    return session.xprop(window, "_NET_WM_STATE")


def seal_pixels(shot, box):
    return shot.count(SEAL_RED, tolerance=12, box=box)


def backend_processes(marker):
    """Running backends (zombies aside) whose environment holds `marker`."""
    found = []
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            stat = (entry / "stat").read_text()
            if stat[stat.rindex(")") + 2] == "Z":
                continue
            if (b"app.jar" in (entry / "cmdline").read_bytes()
                    and marker.encode() in (entry / "environ").read_bytes()):
                found.append(int(entry.name))
        except (OSError, ValueError):
            pass
    return found
