"""Images held for pages, from a real page in the real shell: PNG, JPEG and ICO decoded through
gdk-pixbuf and read back pixel for pixel, RGBA made by the page, bad input, and resource ids
that belong to one page session only."""

import base64
import json
import struct
import subprocess
import unittest
import zlib
from pathlib import Path

from harness import Session
from e2e_bridge import Fixture, page_server, serve, wait_report

REPO = Path(__file__).resolve().parents[2]

PIXELS = [[(255, 0, 0, 255), (0, 255, 0, 128), (0, 0, 255, 0)],
          [(1, 2, 3, 4), (250, 251, 252, 253), (10, 20, 30, 40)]]

TOO_LARGE = ("the image of {} x {} pixels is too large: at most 16384 pixels a side and 64 MiB "
             "of RGBA (4096 x 4096)")
GIF = base64.b64decode("R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==")


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(
        ">I", zlib.crc32(kind + data) & 0xffffffff)


def png(rows, width=None, height=None):
    """An 8-bit RGBA PNG of the rows; width/height override the header (for a lying one)."""
    w, h = width or len(rows[0]), height or len(rows)
    raw = b"".join(b"\0" + bytes(v for px in row for v in px) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def damaged(data):
    """The header's checksum no longer fits."""
    data = bytearray(data)
    data[18] ^= 0xff
    return bytes(data)


MAIN = """<!doctype html><html><body>images
<iframe src="FRAME_URL"></iframe>
<script>PRELUDE
const bytesOf = async url => Array.from(new Uint8Array(await (await fetch(url)).arrayBuffer()));
const foreign = new Promise(r => addEventListener('message', e => r(e.data)));
(async () => {
  const r = {};
  const png = await bytesOf('/pixels.png');
  async function held(name, answer) {
    r[name] = answer;
    if (answer.ok) {
      r[name + 'Size'] = await call('plugin:image|size', {rid: answer.value});
      r[name + 'Rgba'] = await call('plugin:image|rgba', {rid: answer.value});
    }
    return answer.value;
  }
  await held('fromBytes', await call('plugin:image|from_bytes', {bytes: png}));
  await held('raw', await call('plugin:image|from_bytes', new Uint8Array(png)));
  await held('fromPath', await call('plugin:image|from_path', {path: PATHS.png}));
  await held('jpeg', await call('plugin:image|from_path', {path: PATHS.jpeg}));
  await held('ico', await call('plugin:image|from_bytes', {bytes: await bytesOf('/icon.ico')}));
  const made = await held('made', await call('plugin:image|new',
      {rgba: [9, 8, 7, 6, 5, 4, 3, 2], width: 2, height: 1}));
  r.close = await call('plugin:resources|close', {rid: made});
  r.afterClose = await call('plugin:image|size', {rid: made});
  r.closeAgain = await call('plugin:resources|close', {rid: made});

  const errors = {};
  const cases = [
    ['shortRgba', 'plugin:image|new', {rgba: [1, 2, 3, 4, 5, 6, 7], width: 2, height: 1}],
    ['zeroWidth', 'plugin:image|new', {rgba: [], width: 0, height: 1}],
    ['wideNew', 'plugin:image|new', {rgba: [], width: 20000, height: 1}],
    ['hugeNew', 'plugin:image|new', {rgba: [], width: 4097, height: 4096}],
    ['textWidth', 'plugin:image|new', {rgba: [1, 2, 3, 4], width: '1', height: 1}],
    ['bigByte', 'plugin:image|new', {rgba: [1, 2, 256, 4], width: 1, height: 1}],
    ['rgbaText', 'plugin:image|new', {rgba: 'abcd', width: 1, height: 1}],
    ['garbage', 'plugin:image|from_bytes', {bytes: [1, 2, 3, 4, 5, 6, 7, 8]}],
    ['empty', 'plugin:image|from_bytes', {bytes: []}],
    ['gif', 'plugin:image|from_bytes', {bytes: await bytesOf('/one.gif')}],
    ['hugePng', 'plugin:image|from_bytes', {bytes: await bytesOf('/huge.png')}],
    ['damagedPng', 'plugin:image|from_bytes', {bytes: await bytesOf('/damaged.png')}],
    ['relative', 'plugin:image|from_path', {path: 'pixels.png'}],
    ['nul', 'plugin:image|from_path', {path: PATHS.png + '\\u0000.txt'}],
    ['missing', 'plugin:image|from_path', {path: PATHS.missing}],
    ['folder', 'plugin:image|from_path', {path: PATHS.folder}],
    ['noPath', 'plugin:image|from_path', {}],
    ['unknownRid', 'plugin:image|rgba', {rid: 99999}],
    ['textRid', 'plugin:image|size', {rid: '1'}],
    ['closeUnknown', 'plugin:resources|close', {rid: 99999}],
  ];
  for (const [name, cmd, args] of cases) errors[name] = await call(cmd, args);
  r.errors = errors;

  r.theirs = await foreign;
  await report('main', r);
  location.href = '/second.html#' + r.fromBytes.value;
})();
</script></body></html>"""

# Another local server's page (127.0.0.1, another port) is not the backend's: it gets no image.
FRAME = """<!doctype html><html><body>frame<script>PRELUDE
(async () => {
  const made = await call('plugin:image|new', {rgba: [1, 1, 1, 1], width: 1, height: 1});
  parent.postMessage({made}, '*');
})();
</script></body></html>"""

SECOND = """<!doctype html><html><body>second<script>PRELUDE
(async () => {
  const rid = Number(location.hash.slice(1));
  await report('second', {size: await call('plugin:image|size', {rid})});
})();
</script></body></html>"""


# Calls made while a large image is decoded, and a few bytes that declare a huge one.
BUSY = """<!doctype html><html><body>busy<script>PRELUDE
const bytesOf = async url => Array.from(new Uint8Array(await (await fetch(url)).arrayBuffer()));
(async () => {
  const large = await bytesOf('/large.png'), bomb = await bytesOf('/bomb.png');
  const order = [];
  const image = call('plugin:image|from_bytes', {bytes: large}).then(a => (order.push('image'), a));
  const version = call('plugin:app|version', {}).then(a => (order.push('version'), a));
  const answers = await Promise.all([image, version]);
  const bombs = await Promise.all([
    call('plugin:image|from_bytes', {bytes: bomb}),
    call('plugin:image|from_path', {path: BOMB_PATH}),
  ]);
  await report('busy', {order, image: answers[0].ok, version: answers[1], bombs,
                        bombBytes: bomb.length});
})();
</script></body></html>"""


def bomb_png(side):
    """A PNG of a few bytes whose header declares side x side pixels."""
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(b"\0" * 64)) + chunk(b"IEND", b""))


class ImagesTest(unittest.TestCase):
    def test_a_large_or_declared_huge_image_holds_up_no_other_call(self):
        port, prelude = page_server(self)
        s = Session(self)
        bomb = s.sandbox / "bomb.png"
        bomb.write_bytes(bomb_png(16384))
        side = 4096  # the largest image the bound allows
        row = b"\0" + bytes(range(256)) * (side * 4 // 256)
        large = (b"\x89PNG\r\n\x1a\n"
                 + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 6, 0, 0, 0))
                 + chunk(b"IDAT", zlib.compress(row * side, 1)) + chunk(b"IEND", b""))
        Fixture.pages = {"/busy.html": BUSY.replace(
            "PRELUDE", prelude + "const BOMB_PATH = " + json.dumps(str(bomb)) + ";")}
        Fixture.blobs = {"/large.png": large, "/bomb.png": bomb_png(16384)}
        self.addCleanup(lambda: setattr(Fixture, "blobs", {}))
        s.start(extra_env={"VELQUIN_TEST_URL": f"http://127.0.0.1:{port}/busy.html"})
        r = wait_report("busy", 90)
        # The version call was made after the image call, and answered first.
        self.assertEqual(r["order"], ["version", "image"])
        self.assertTrue(r["image"])
        self.assertEqual(r["version"], {"ok": True, "value": "0.1.20"})
        self.assertLess(r["bombBytes"], 100)
        self.assertEqual(r["bombs"], [{"ok": False, "error": TOO_LARGE.format(16384, 16384)}] * 2)


    def test_images_round_trip_and_bad_input_is_refused(self):
        port, prelude = page_server(self)
        frame_port = serve(self)
        s = Session(self)
        files = s.sandbox / "images"
        files.mkdir()
        (files / "pixels.png").write_bytes(png(PIXELS))
        subprocess.run(["convert", "-size", "4x3", "xc:#2050e0", str(files / "blue.jpg")],
                       check=True)
        paths = {"png": str(files / "pixels.png"), "jpeg": str(files / "blue.jpg"),
                 "missing": str(files / "none.png"), "folder": str(files)}
        Fixture.pages = {
            "/main.html": MAIN.replace("PRELUDE", prelude + "const PATHS = " + json.dumps(paths)
                                       + ";").replace(
                "FRAME_URL", f"http://127.0.0.1:{frame_port}/frame.html"),
            "/frame.html": FRAME.replace("PRELUDE", prelude),
            "/second.html": SECOND.replace("PRELUDE", prelude),
        }
        Fixture.blobs = {
            "/pixels.png": png(PIXELS),
            "/huge.png": png(PIXELS, width=5000, height=5000),
            "/one.gif": GIF,
            "/damaged.png": damaged(png(PIXELS)),
            "/icon.ico": (REPO / "icons" / "icon.ico").read_bytes(),
        }
        self.addCleanup(lambda: setattr(Fixture, "blobs", {}))
        s.start(extra_env={"VELQUIN_TEST_URL": f"http://127.0.0.1:{port}/main.html"})
        r = wait_report("main", 90)

        flat = [v for row in PIXELS for px in row for v in px]
        for name in ("fromBytes", "raw", "fromPath"):
            self.assertTrue(r[name]["ok"], r[name])
            self.assertEqual(r[name + "Size"], {"ok": True, "value": {"width": 3, "height": 2}})
            self.assertEqual(r[name + "Rgba"], {"ok": True, "value": flat}, name)
        self.assertEqual(len({r["fromBytes"]["value"], r["raw"]["value"], r["fromPath"]["value"]}),
                         3, "every image has an id of its own")

        self.assertEqual(r["jpegSize"]["value"], {"width": 4, "height": 3})
        jpeg = r["jpegRgba"]["value"]
        self.assertEqual(len(jpeg), 4 * 3 * 4)
        for got, want in zip(jpeg[:4], (0x20, 0x50, 0xe0, 255)):
            self.assertLessEqual(abs(got - want), 3, jpeg[:4])

        self.assertTrue(r["ico"]["ok"], r["ico"])
        ico = r["icoSize"]["value"]
        self.assertEqual(ico["width"], ico["height"])
        self.assertIn(ico["width"], (32, 48, 64, 256))
        ico_rgba = r["icoRgba"]["value"]
        self.assertEqual(ico_rgba[3], 0, "the rounded corner is transparent")
        middle = (ico["width"] * (ico["width"] // 2) + 2) * 4  # left edge, halfway down
        self.assertEqual(ico_rgba[middle:middle + 4], [0xc3, 0x27, 0x2b, 255])

        self.assertEqual(r["madeSize"], {"ok": True, "value": {"width": 2, "height": 1}})
        self.assertEqual(r["madeRgba"], {"ok": True, "value": [9, 8, 7, 6, 5, 4, 3, 2]})
        made = r["made"]["value"]
        self.assertEqual(r["close"], {"ok": True, "value": None})
        self.assertEqual(r["afterClose"], {"ok": False, "error": f"unknown resource id {made}"})
        self.assertEqual(r["closeAgain"], {"ok": False, "error": f"unknown resource id {made}"})

        new_arg = "invalid args `{}` for command `plugin:image|new`: "
        expected = {
            "shortRgba": "the RGBA data holds 7 bytes; an image of 2 x 1 pixels needs 8",
            "zeroWidth": "an image needs a width and a height of 1 or more",
            "wideNew": TOO_LARGE.format(20000, 1),
            "hugeNew": TOO_LARGE.format(4097, 4096),
            "textWidth": new_arg.format("width") + "invalid type: string, expected an unsigned "
                                                   "64-bit integer",
            "bigByte": new_arg.format("rgba") + "invalid value: integer `256`, expected a byte "
                                                "(0 to 255)",
            "rgbaText": new_arg.format("rgba") + "invalid type: string, expected an array of "
                                                 "bytes",
            "garbage": "the image is not PNG, JPEG or ICO data",
            "empty": "the image data is empty",
            "gif": "the image is not PNG, JPEG or ICO data",
            "hugePng": TOO_LARGE.format(5000, 5000),
            "relative": 'the path "pixels.png" is not absolute',
            "nul": "the path holds a NUL character",
            "folder": f'"{paths["folder"]}" is not a file',
            "noPath": "invalid args `path` for command `plugin:image|from_path`: command "
                      "plugin:image|from_path missing required key path",
            "unknownRid": "unknown resource id 99999",
            "textRid": "invalid args `rid` for command `plugin:image|size`: invalid type: "
                       "string, expected an unsigned 64-bit integer",
            "closeUnknown": "unknown resource id 99999",
        }
        errors = r["errors"]
        for name, text in expected.items():
            self.assertEqual(errors[name], {"ok": False, "error": text}, name)
        self.assertFalse(errors["damagedPng"]["ok"])
        self.assertTrue(errors["damagedPng"]["error"].startswith("the image cannot be decoded: "),
                        errors["damagedPng"])
        self.assertTrue(errors["missing"]["error"].startswith("the image file cannot be read: "),
                        errors["missing"])

        self.assertEqual(r["theirs"]["made"], {
            "ok": False, "error": "Command plugin:image|new not allowed by ACL"})

        # A new document: the old one's images are gone with it.
        second = wait_report("second", 90)
        self.assertEqual(second["size"], {"ok": False, "error":
                         f"unknown resource id {r['fromBytes']['value']}"})


if __name__ == "__main__":
    unittest.main()
