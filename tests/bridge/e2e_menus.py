"""Native menus built by a real page in the real shell under Xvfb + openbox: a menu bar in the
window, a context menu at the page's point, items clicked with xdotool and their events
received by the page, accelerators, the item commands and bad input."""

import unittest

from harness import Session, wait_for
from e2e_bridge import Fixture, page_server, wait_report

MAIN = """<!doctype html><html><body style="margin:0;height:100vh">menus<script>PRELUDE
const until = async (f, ms = 20000) => { const end = Date.now() + ms;
  while (!f() && Date.now() < end) await sleep(50); return f(); };
(async () => {
  let clicks = 0;
  await B.listen('menu-item-click', m => report('click-' + (++clicks), m.payload));
  const r = {h0: innerHeight};
  r.menu = await call('plugin:menu|new', {kind: 'Menu', options: {items: [
    {kind: 'Submenu', text: '文件', items: [
      {id: 'open', text: '打开', accelerator: 'CmdOrCtrl+O'},
      {id: 'toggle', text: '开关', checked: true},
      {kind: 'Separator'},
      {id: 'off', text: '禁用', enabled: false}]}]}});
  const menu = r.menu.value.rid;
  r.items = await call('plugin:menu|items', {rid: menu});
  const sub = r.items.value[0].rid;
  r.subItems = await call('plugin:menu|items', {rid: sub});
  const [open, toggle, , off] = r.subItems.value.map(i => i.rid);
  r.get = await call('plugin:menu|get', {rid: sub, id: 'toggle'});
  r.getNone = await call('plugin:menu|get', {rid: sub, id: 'nothing'});
  r.text = await call('plugin:menu|text', {rid: open});
  r.setText = await call('plugin:menu|set_text', {rid: open, text: '打开文件'});
  r.textAfter = await call('plugin:menu|text', {rid: open});
  r.offEnabled = await call('plugin:menu|is_enabled', {rid: off});
  r.checked = await call('plugin:menu|is_checked', {rid: toggle});
  r.setChecked = await call('plugin:menu|set_checked', {rid: toggle, checked: false});
  r.checkedAfter = await call('plugin:menu|is_checked', {rid: toggle});
  r.extra = await call('plugin:menu|append', {rid: sub, items: [{id: 'gone', text: '临时'}]});
  r.removed = await call('plugin:menu|remove_at', {rid: sub, position: 4});
  r.count = (await call('plugin:menu|items', {rid: sub})).value.length;
  r.accel = await call('plugin:menu|set_accelerator', {rid: open, accelerator: 'Ctrl+Shift+O'});
  r.copy = await call('plugin:menu|new', {kind: 'Predefined', options: {item: 'Copy'}});
  r.ownCopy = await call('plugin:menu|new', {kind: 'Predefined',
                                             options: {item: 'Copy', id: 'my-copy'}});
  r.plain = await call('plugin:menu|new', {kind: 'MenuItem', options: {text: '无名'}});
  r.nsapp = await call('plugin:menu|set_as_windows_menu_for_nsapp', {rid: sub});
  r.help = await call('plugin:menu|set_as_help_menu_for_nsapp', {rid: sub});

  const image = (await call('plugin:image|new', {rgba: [1, 2, 3, 4], width: 1, height: 1})).value;
  const many = n => Array.from({length: n}, (_, i) => ({text: '项' + i}));
  r.thousand = await call('plugin:menu|new', {options: {items: many(1000)}});
  // Items made inline go with their menu's id, unless the page was given theirs.
  const unseen = (await call('plugin:menu|new', {options: {items: [{text: '甲', items: [
    {text: '乙'}]}]}})).value.rid;
  const seen = (await call('plugin:menu|new', {options: {items: [{text: '丙'}]}})).value.rid;
  const seenItem = (await call('plugin:menu|items', {rid: seen})).value[0].rid;
  await call('plugin:resources|close', {rid: unseen});
  await call('plugin:resources|close', {rid: seen});
  r.freed = [await call('plugin:menu|text', {rid: unseen + 1}),
             await call('plugin:menu|text', {rid: unseen + 2}),
             await call('plugin:menu|text', {rid: seenItem})];
  r.unseen = unseen;
  const e = {};
  const cases = [
    ['unknown', 'plugin:menu|items', {rid: 99999}],
    ['imageAsMenu', 'plugin:menu|items', {rid: image}],
    ['itemAsMenu', 'plugin:menu|append', {rid: open, items: []}],
    ['menuText', 'plugin:menu|text', {rid: menu}],
    ['checkPlain', 'plugin:menu|set_checked', {rid: open, checked: true}],
    ['checkedText', 'plugin:menu|set_checked', {rid: toggle, checked: 'yes'}],
    ['badAccel', 'plugin:menu|set_accelerator', {rid: open, accelerator: 'Hyper+Q'}],
    ['noKey', 'plugin:menu|set_accelerator', {rid: open, accelerator: 'Ctrl+Shift'}],
    ['badKind', 'plugin:menu|new', {kind: 'Window'}],
    ['menuInMenu', 'plugin:menu|append', {rid: sub, items: [menu]}],
    ['itself', 'plugin:menu|append', {rid: sub, items: [sub]}],
    ['notThere', 'plugin:menu|remove', {rid: menu, item: open}],
    ['past', 'plugin:menu|insert', {rid: sub, items: [], position: 9}],
    ['badItem', 'plugin:menu|new', {options: {items: ['x']}}],
    ['badPredefined', 'plugin:menu|new', {kind: 'Predefined', options: {item: 'Quit'}}],
    ['noWindow', 'plugin:menu|popup', {rid: sub, label: 'nowhere'}],
    ['subAsBar', 'plugin:menu|set_as_window_menu', {rid: sub}],
    ['iconNotImage', 'plugin:menu|set_icon', {rid: open, icon: menu}],
    ['tooMany', 'plugin:menu|new', {options: {items: many(1001)}}],
    ['tooManyBelow', 'plugin:menu|append', {rid: sub, items: [{text: '深', items: many(996)}]}],
  ];
  for (const [name, cmd, args] of cases) e[name] = await call(cmd, args);
  r.errors = e;
  r.icon = await call('plugin:menu|set_icon', {rid: open, icon: image});

  r.bar = await call('plugin:menu|set_as_window_menu', {rid: menu});
  await until(() => innerHeight < r.h0);
  r.h1 = innerHeight;
  const context = await call('plugin:menu|new', {options: {items: [
    {id: 'ctx-first', text: '第一项'}, {id: 'ctx-second', text: '第二项'}]}});
  addEventListener('contextmenu', ev => {
    ev.preventDefault();
    call('plugin:menu|popup', {rid: context.value.rid, at: {x: ev.clientX, y: ev.clientY}})
      .then(a => report('popup', a));
  });
  addEventListener('keydown', ev => { if (ev.key === 'n') location.href = '/second.html'; });
  await report('built', r);
})();
</script></body></html>"""

# A new document: the old page's bar leaves; this one sets the standard menu for every window.
SECOND = """<!doctype html><html><body style="margin:0;height:100vh">second<script>PRELUDE
const until = async (f, ms = 20000) => { const end = Date.now() + ms;
  while (!f() && Date.now() < end) await sleep(50); return f(); };
(async () => {
  const r = {};
  await sleep(300);
  r.h0 = innerHeight;
  r.menu = await call('plugin:menu|create_default');
  const items = (await call('plugin:menu|items', {rid: r.menu.value.rid})).value;
  r.kinds = items.map(i => i.kind);
  r.texts = [];
  for (const i of items) r.texts.push((await call('plugin:menu|text', {rid: i.rid})).value);
  const edit = (await call('plugin:menu|items', {rid: items[0].rid})).value;
  r.edit = edit.map(i => i.id);
  r.app = await call('plugin:menu|set_as_app_menu', {rid: r.menu.value.rid});
  await until(() => innerHeight < r.h0);
  r.h1 = innerHeight;
  await report('second', r);
})();
</script></body></html>"""


def err(text):
    return {"ok": False, "error": text}


def click_first_item(session, menu):
    x, y, _, _ = session.geometry(menu)
    session.run("xdotool", "mousemove", "--sync", str(x + 30), str(y + 14), check=True)
    session.run("xdotool", "click", "1", check=True)


class MenusTest(unittest.TestCase):
    def setUp(self):
        port, prelude = page_server(self)
        Fixture.pages = {"/main.html": MAIN.replace("PRELUDE", prelude),
                         "/second.html": SECOND.replace("PRELUDE", prelude)}
        self.s = Session(self, window_manager=True)
        self.app = self.s.start(extra_env={"VELQUIN_TEST_URL": f"http://127.0.0.1:{port}/main.html"})

    def xdo(self, *args):
        self.s.run("xdotool", *map(str, args), check=True)

    def menu_window(self, fits):
        """The program's shown window whose (x, y, width, height) fits; GTK's hidden helper
        windows sit off the screen."""
        def look():
            for w in self.s.windows_of(self.app.pid):
                g = self.s.geometry(w)
                if g[2] > 20 and g[3] > 20 and fits(*g):
                    return w
            return None
        return wait_for(look, 20, what="a menu window")

    def test_menu_bar_context_menu_and_clicks_reach_the_page(self):
        r = wait_report("built")
        sub_items = r["subItems"]["value"]
        self.assertEqual([(i["id"], i["kind"]) for i in sub_items],
                         [("open", "MenuItem"), ("toggle", "Check"),
                          (sub_items[2]["id"], "Separator"), ("off", "MenuItem")])
        self.assertEqual(r["items"]["value"][0]["kind"], "Submenu")
        self.assertEqual(r["get"]["value"], sub_items[1])
        self.assertEqual(r["getNone"], {"ok": True, "value": None})
        self.assertEqual(r["text"]["value"], "打开")
        self.assertEqual(r["textAfter"]["value"], "打开文件")
        self.assertEqual(r["offEnabled"]["value"], False)
        self.assertEqual(r["checked"]["value"], True)
        self.assertEqual(r["checkedAfter"]["value"], False)
        self.assertEqual(r["removed"]["value"]["id"], "gone")
        self.assertEqual(r["count"], 4)
        # Default ids: a standard item's name, any other item's rid as text.
        self.assertEqual(r["copy"]["value"]["id"], "Copy")
        self.assertEqual(r["ownCopy"]["value"]["id"], "my-copy")
        self.assertEqual(r["plain"]["value"]["id"], str(r["plain"]["value"]["rid"]))
        for key in ("setText", "setChecked", "extra", "accel", "nsapp", "help", "icon", "bar"):
            self.assertEqual(r[key], {"ok": True, "value": None}, key)
        self.assertLess(r["h1"], r["h0"], "the menu bar takes room above the page")

        menu, sub, open_rid = (r["menu"]["value"]["rid"], r["items"]["value"][0]["rid"],
                               sub_items[0]["rid"])
        e = r["errors"]
        self.assertEqual(e["unknown"], err("unknown resource id 99999"))
        self.assertRegex(e["imageAsMenu"]["error"], r"^resource id \d+ is an image, not a menu$")
        self.assertEqual(e["itemAsMenu"], err(f"resource id {open_rid} is a menu item, not a menu"))
        self.assertEqual(e["menuText"], err(f"resource id {menu} (Menu) has no text"))
        self.assertEqual(e["checkPlain"], err(f"resource id {open_rid} (MenuItem) is not a Check "
                                              "item"))
        self.assertEqual(e["checkedText"], err("invalid args `checked` for command "
                                               "`plugin:menu|set_checked`: invalid type: string, "
                                               "expected a boolean"))
        self.assertEqual(e["badAccel"], err('invalid accelerator "Hyper+Q": unknown modifier '
                                            '"Hyper"'))
        self.assertEqual(e["noKey"], err('invalid accelerator "Ctrl+Shift": no key after the '
                                         'modifiers'))
        self.assertTrue(e["badKind"]["error"].startswith("invalid args `kind` for command "
                                                         "`plugin:menu|new`: expected one of"))
        self.assertEqual(e["menuInMenu"], err("invalid menu item: a menu cannot stand inside "
                                              "another; use a Submenu"))
        self.assertEqual(e["itself"], err("invalid menu item: a submenu cannot hold itself"))
        self.assertEqual(e["notThere"], err("the item is not in this menu"))
        self.assertEqual(e["past"]["error"], "invalid args `position` for command "
                         "`plugin:menu|insert`: position 9 is past the end of the menu (4 items)")
        self.assertEqual(e["badItem"], err("invalid menu item: expected a resource id or the "
                                           "options of an item"))
        self.assertTrue(e["badPredefined"]["error"].startswith("invalid menu `item`: expected "
                                                               "one of Undo"))
        self.assertEqual(e["noWindow"], err("no window has the label `nowhere`"))
        self.assertEqual(e["subAsBar"], err("only a Menu can be a menu bar"))
        self.assertRegex(e["iconNotImage"]["error"], r"^resource id \d+ is a menu, not an image$")
        too_many = err("invalid menu items: a menu holds at most 1000 items, those of its "
                       "submenus included")
        self.assertEqual(e["tooMany"], too_many)
        self.assertEqual(e["tooManyBelow"], too_many)
        self.assertTrue(r["thousand"]["ok"], r["thousand"])
        self.assertEqual(r["freed"], [err(f"unknown resource id {r['unseen'] + 1}"),
                                      err(f"unknown resource id {r['unseen'] + 2}"),
                                      {"ok": True, "value": "丙"}])
        del sub

        win = self.app.wait_window("Velquin")
        x, y, width, height = self.s.geometry(win)
        self.xdo("windowactivate", "--sync", win)

        # The accelerator, changed by the page, works while the bar is shown.
        self.xdo("key", "ctrl+shift+o")
        self.assertEqual(wait_report("click-1"), {"id": "open"})

        # The bar's submenu opened with a click, its first item clicked.
        self.xdo("mousemove", "--sync", x + 20, y + 10)
        self.xdo("click", 1)
        click_first_item(self.s, self.menu_window(
            lambda wx, wy, w, h: abs(wx - x) <= 8 and y < wy <= y + 40 and w < width / 2))
        self.assertEqual(wait_report("click-2"), {"id": "open"})

        # A context menu where the page was right-clicked; its first item clicked.
        self.xdo("mousemove", "--sync", x + 200, y + 200)
        self.xdo("click", 3)
        self.assertEqual(wait_report("popup"), {"ok": True, "value": None})
        click_first_item(self.s, self.menu_window(
            lambda wx, wy, w, h: abs(wx - (x + 200)) <= 8 and abs(wy - (y + 200)) <= 8))
        self.assertEqual(wait_report("click-3"), {"id": "ctx-first"})

        # The next page: the old bar leaves with its document, the standard menu comes.
        self.xdo("mousemove", "--sync", x + 300, y + 300)
        self.xdo("key", "n")
        second = wait_report("second")
        self.assertEqual(second["h0"], r["h0"], "the old page's bar is gone")
        self.assertEqual(second["kinds"], ["Submenu"] * 3)
        self.assertEqual(second["texts"], ["编辑", "窗口", "帮助"])
        self.assertEqual(second["edit"], ["Undo", "Redo", "Separator", "Cut", "Copy", "Paste",
                                          "SelectAll"])
        self.assertEqual(second["app"], {"ok": True, "value": None})
        self.assertLess(second["h1"], second["h0"])


if __name__ == "__main__":
    unittest.main()
