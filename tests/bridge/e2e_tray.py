"""Tray icons made by a real page in the real shell, shown by a real tray host: xfce4-panel's
StatusNotifier host on the session's own bus under Xvfb + openbox. The icon is seen by the
host and drawn in its panel, its menu opened and used with xdotool, and hidden and removed."""

import os
import re
import signal
import unittest
from pathlib import Path

from harness import Session, wait_for
from e2e_bridge import Fixture, page_server, wait_report
from e2e_menus import click_first_item

PANEL = """<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="32"/>
      <property name="plugin-ids" type="array"><value type="int" value="1"/></property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
"""

GREEN = (0, 200, 0)
PANEL_BOX = (0, 0, 1920, 40)

PAGE = """<!doctype html><html><body>tray<script>PRELUDE
const step = async want => { for (;;) {
  const r = await fetch('/step', {cache: 'no-store'});
  if (r.ok && (await r.text()) === want) return; await sleep(100); } };
(async () => {
  let clicks = 0;
  await B.listen('menu-item-click', m => report('click-' + (++clicks), m.payload));
  const r = {};
  const green = [].concat(...Array(22 * 22).fill([0, 200, 0, 255]));
  const icon = (await call('plugin:image|new', {rgba: green, width: 22, height: 22})).value;
  const menu = (await call('plugin:menu|new', {options: {items: [
    {id: 'show', text: '显示窗口'}, {id: 'quit', text: '退出'}]}})).value.rid;
  r.tray = await call('plugin:tray|new', {id: 'main-tray', icon, menu, tooltip: 'Velquin 托盘',
                                          title: 'VQ', tempDirPath: DIRS.first});
  const rid = r.tray.value.rid;
  r.duplicate = await call('plugin:tray|new', {id: 'main-tray'});
  r.get = await call('plugin:tray|get_by_id', {id: 'main-tray'});
  r.getNone = await call('plugin:tray|get_by_id', {id: 'other'});
  r.template = await call('plugin:tray|set_icon_as_template', {rid, asTemplate: true});
  r.left = await call('plugin:tray|set_show_menu_on_left_click', {rid, onLeft: false});
  r.sharedDir = await call('plugin:tray|set_temp_dir_path', {rid, path: DIRS.shared});
  r.relativeDir = await call('plugin:tray|set_temp_dir_path', {rid, path: 'icons'});
  r.dir = await call('plugin:tray|set_temp_dir_path', {rid, path: DIRS.second});
  r.menuAsIcon = await call('plugin:tray|set_icon', {rid, icon: menu});
  r.iconAsTray = await call('plugin:tray|set_title', {rid: icon, title: 'x'});
  r.visibleText = await call('plugin:tray|set_visible', {rid, visible: 'no'});
  r.withTemplate = await call('plugin:tray|set_icon_with_as_template', {rid, icon, asTemplate: true});
  await report('built', r);

  await step('hide');
  await report('hidden', await call('plugin:tray|set_visible', {rid, visible: false}));
  await step('remove');
  await report('removed', {remove: await call('plugin:tray|remove_by_id', {id: 'main-tray'}),
                           get: await call('plugin:tray|get_by_id', {id: 'main-tray'}),
                           again: await call('plugin:tray|remove_by_id', {id: 'main-tray'}),
                           used: await call('plugin:tray|set_visible', {rid, visible: true})});
})();
</script></body></html>"""


class TrayTest(unittest.TestCase):
    def setUp(self):
        self.port, self.prelude = page_server(self)
        self.s = Session(self, window_manager=True)
        config = Path(self.s.env["XDG_CONFIG_HOME"]) / "xfce4/xfconf/xfce-perchannel-xml"
        config.mkdir(parents=True)
        (config / "xfce4-panel.xml").write_text(PANEL)
        self.panel = self.s._spawn(["xfce4-panel", "--disable-wm-check"])
        wait_for(lambda: "true" in self.dbus("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                             "org.freedesktop.DBus.NameHasOwner",
                                             "org.kde.StatusNotifierWatcher"),
                 60, step=0.2, what="the tray host")
        self.addCleanup(self.stop_settings_daemon)

    def stop_settings_daemon(self):
        """The panel's settings daemon is the bus's child: it ends while the bus still runs, so
        that the bus reaps it."""
        out = self.dbus("org.freedesktop.DBus", "/org/freedesktop/DBus",
                        "org.freedesktop.DBus.GetConnectionUnixProcessID", "org.xfce.Xfconf")
        m = re.search(r"\(uint32 (\d+),\)", out)
        if not m:
            return
        pid = int(m.group(1))
        os.kill(pid, signal.SIGTERM)
        wait_for(lambda: not Path(f"/proc/{pid}").exists(), 30, what="xfconfd to end")

    def dbus(self, dest, path, method, *args):
        return self.s.run("gdbus", "call", "--session", "-d", dest, "-o", path, "-m", method,
                          *args).stdout

    def items(self):
        out = self.dbus("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                        "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierWatcher",
                        "RegisteredStatusNotifierItems")
        return re.findall(r"'([^']+)'", out)

    def item_property(self, item, name):
        bus, path = item.split("/", 1)
        out = self.dbus(bus, "/" + path, "org.freedesktop.DBus.Properties.Get",
                        "org.kde.StatusNotifierItem", name)
        m = re.search(r"<'(.*)'>", out)
        return m.group(1) if m else out

    def test_tray_icon_is_shown_by_the_host_and_its_menu_used(self):
        dirs = {name: self.s.sandbox / name for name in ("first", "second", "shared")}
        dirs["shared"].mkdir(mode=0o777)
        dirs["shared"].chmod(0o777)
        paths = {k: str(v) for k, v in dirs.items()}
        Fixture.pages = {"/tray.html": PAGE.replace("PRELUDE", self.prelude + "const DIRS = "
                                                    + repr(paths).replace("'", '"') + ";")}
        app = self.s.start(extra_env={
            "VELQUIN_TEST_URL": f"http://127.0.0.1:{self.port}/tray.html"})
        r = wait_report("built")
        self.assertTrue(r["tray"]["ok"], r["tray"])
        rid = r["tray"]["value"]["rid"]
        self.assertEqual(r["tray"]["value"]["id"], "main-tray")
        self.assertEqual(r["duplicate"], {"ok": False, "error":
                         "a tray icon with the id `main-tray` exists already"})
        self.assertEqual(r["get"], {"ok": True, "value": rid})
        self.assertEqual(r["getNone"], {"ok": True, "value": None})
        for key in ("template", "left", "dir", "withTemplate"):
            self.assertEqual(r[key], {"ok": True, "value": None}, key)
        self.assertEqual(r["sharedDir"], {"ok": False, "error": f'the folder "{dirs["shared"]}" '
                         'is not a folder of this user that only this user can write to'})
        self.assertEqual(r["relativeDir"], {"ok": False, "error":
                         'the folder "icons" is not an absolute path'})
        self.assertRegex(r["menuAsIcon"]["error"], r"^resource id \d+ is a menu, not an image$")
        self.assertRegex(r["iconAsTray"]["error"], r"^resource id \d+ is an image, not a tray icon$")
        self.assertEqual(r["visibleText"]["error"], "invalid args `visible` for command "
                         "`plugin:tray|set_visible`: invalid type: string, expected a boolean")

        # The host knows the item, with what the page gave it.
        item = wait_for(lambda: next(iter(self.items()), None), 30, what="a registered item")
        self.assertEqual(self.item_property(item, "Title"), "Velquin 托盘")
        self.assertEqual(self.item_property(item, "XAyatanaLabel"), "VQ")
        self.assertEqual(self.item_property(item, "Status"), "Active")
        self.assertEqual(self.item_property(item, "IconThemePath"), str(dirs["second"]))
        icon_name = self.item_property(item, "IconName")
        self.assertEqual([p.name for p in dirs["second"].iterdir()], [icon_name + ".png"])
        self.assertEqual(list(dirs["first"].iterdir()), [], "the old folder's file is gone")
        self.assertEqual(dirs["second"].stat().st_mode & 0o777, 0o700)

        # The panel draws it; a click opens its menu, whose first item is clicked.
        spot = wait_for(lambda: self.s.screenshot().find(GREEN, 30, box=PANEL_BOX), 30,
                        what="the icon in the panel")
        self.s.run("xdotool", "mousemove", "--sync", str(spot[0] + 4), str(spot[1] + 4), check=True)
        self.s.run("xdotool", "click", "1", check=True)

        def menu_window():
            for w in self.s.windows_of(self.panel.pid):
                x, y, width, height = self.s.geometry(w)
                # Just below the panel, near the icon.
                if (20 <= y <= 60 and abs(x - spot[0]) < 300 and 20 < width < 600
                        and 20 < height < 400):
                    return w
            return None
        click_first_item(self.s, wait_for(menu_window, 30, what="the tray icon's menu"))
        self.assertEqual(wait_report("click-1"), {"id": "show"})

        Fixture.pages["/step"] = "hide"
        self.assertEqual(wait_report("hidden"), {"ok": True, "value": None})
        wait_for(lambda: self.item_property(item, "Status") == "Passive", 30, what="Passive")
        wait_for(lambda: self.s.screenshot().find(GREEN, 30, box=PANEL_BOX) is None, 30,
                 what="the icon to leave the panel")

        Fixture.pages["/step"] = "remove"
        removed = wait_report("removed")
        self.assertEqual(removed["remove"], {"ok": True, "value": None})
        self.assertEqual(removed["get"], {"ok": True, "value": None})
        self.assertEqual(removed["again"], {"ok": False, "error":
                         "there is no tray icon with the id `main-tray`"})
        self.assertEqual(removed["used"], {"ok": False, "error": f"unknown resource id {rid}"})
        wait_for(lambda: item not in self.items(), 30, what="the item to leave the host")
        self.assertEqual(list(dirs["second"].iterdir()), [])
        del app


if __name__ == "__main__":
    unittest.main()
