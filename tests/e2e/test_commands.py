"""The folder, link and file commands called from the backend's page in the real program:
the dialogs open over the main window and are answered with the keyboard, the link and the
folder reach stand-ins for the browser launcher and the file manager."""

import base64
import os
import unittest

from harness import wait_for
from typed_page import TypedPage


def stand_in(path, record):
    """A program that writes its arguments, NUL-separated, then a ".done" file."""
    path.write_text("#!/bin/sh\n"
                    f"printf '%s\\0' \"$@\" > '{record}'\n"
                    f": > '{record}.done'\n")
    path.chmod(0o755)


def recorded(record):
    done = record.with_name(record.name + ".done")
    wait_for(done.exists, 30, what=f"{record.name}")
    return record.read_bytes().split(b"\0")[:-1]


class PageCommands(unittest.TestCase):
    def setUp(self):
        self.page = TypedPage(self)
        s = self.page.session
        self.bin = s.sandbox / "bin"
        self.bin.mkdir()
        s.env["PATH"] = f"{self.bin}{os.pathsep}{s.env['PATH']}"
        self.profile = s.sandbox / "profile"
        (self.profile / "Downloads").mkdir(parents=True)
        s.env["USERPROFILE"] = str(self.profile)
        self.page.start()

    def test_folder_choice_flows_into_the_save_dialog(self):
        page, s = self.page, self.page.session
        chosen = s.sandbox / "chosen"
        chosen.mkdir()

        page.call("pick_directory", {})
        page.dialog("请选择文件夹")
        page.key("ctrl+l")
        page.type(f"{chosen}/")
        page.key("Return")
        self.assertEqual(page.answer("pick_directory"),
                         {"command": "pick_directory", "ok": True, "value": str(chosen)})
        self.assertIn(f"pick_directory: {chosen}", s.log_lines())

        content = "你好，Velquin\n".encode()
        page.call("save_dialog_file", {"filename": "导出 1.txt",
                                       "dataBase64": base64.b64encode(content).decode()})
        # No title of its own: the toolkit's, the program's display name.
        page.dialog("Velquin")
        page.key("Return")  # the suggested name, in the folder just chosen
        saved = chosen / "导出 1.txt"
        self.assertEqual(page.answer("save_dialog_file"),
                         {"command": "save_dialog_file", "ok": True, "value": str(saved)})
        self.assertEqual(saved.read_bytes(), content)

        page.call("pick_directory", {"title": "  Backups  "})
        page.dialog("Backups")
        page.key("Escape")
        self.assertEqual(page.answer("pick_directory", 2),
                         {"command": "pick_directory", "ok": True, "value": None})

        page.call("save_dialog_file", {"filename": "x.txt", "dataBase64": "QUI"})
        self.assertEqual(page.answer("save_dialog_file", 2),
                         {"command": "save_dialog_file", "ok": False,
                          "error": "数据解码失败：Invalid padding"})
        self.assertEqual(s.active_window(), page.window, "no dialog for bad content")
        self.assertEqual([l for l in s.log_lines() if l.startswith("pick_directory")],
                         [f"pick_directory: {chosen}"])

    def test_links_and_folders_reach_the_desktop(self):
        page, s = self.page, self.page.session
        stand_in(self.bin / "xdg-open", s.sandbox / "xdg-open.rec")
        page.call("open_url", {"url": "  https://example.com/题库?a=1&b=$(id) "})
        self.assertEqual(page.answer("open_url"), {"command": "open_url", "ok": True,
                                                   "value": None})
        self.assertEqual(recorded(s.sandbox / "xdg-open.rec"),
                         ["https://example.com/题库?a=1&b=$(id)".encode()])

        page.call("open_url", {"url": "https://example.com/\"x"})
        self.assertEqual(page.answer("open_url", 2)["error"], "链接不合法")

        # The file manager: the default handler of folders in the session's own tables.
        files = s.sandbox / "files"
        stand_in(files, s.sandbox / "files.rec")
        apps = s.sandbox / "data" / "applications"
        apps.mkdir(parents=True)
        (apps / "velquin-test-files.desktop").write_text(
            "[Desktop Entry]\nType=Application\nName=Files\n"
            f"Exec={files} %u\nMimeType=inode/directory;\n")
        (s.sandbox / "config" / "mimeapps.list").write_text(
            "[Default Applications]\ninode/directory=velquin-test-files.desktop\n")
        folder = s.sandbox / "backups"
        folder.mkdir()
        (folder / "one.zip").write_bytes(b"")
        page.call("open_directory", {"path": f"{folder}/one.zip"})
        self.assertEqual(page.answer("open_directory"), {"command": "open_directory",
                                                         "ok": True, "value": None})
        self.assertEqual(recorded(s.sandbox / "files.rec"), [str(folder).encode()])
        self.assertIn(f"open_directory: {folder}", s.log_lines())

        page.call("open_directory", {"path": f"{s.sandbox}/gone/child"})
        self.assertEqual(page.answer("open_directory", 2)["error"],
                         "文件夹不存在（可能已被移动或删除）")


if __name__ == "__main__":
    unittest.main()
