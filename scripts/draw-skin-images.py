#!/usr/bin/env python3
"""Draws the skin images of the console (console/skin/images) and of the QR sign-in library
(qrsignin/skin/images) with ImageMagick: simple flat icons of the sizes the layouts use, and the
launcher's shortcut icon (launcher/small.ico, the console's logo). Run again after changing a
drawing; the images are committed."""
import math
import os
import subprocess
import sys

FONT = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"
BLUE = "#35baec"
GREY = "#999999"
DARK = "#333333"


def draw(path, size, *ops):
    w, h = size
    subprocess.run(["convert", "-size", f"{w}x{h}", "xc:none", *ops, "-strip", "png32:" + path], check=True)


def fill(colour, stroke="none", width=0):
    return ["-fill", colour, "-stroke", stroke, "-strokewidth", str(width)]


def text(words, colour, size, offset="+0+0"):
    return ["-font", FONT, "-pointsize", str(size), "-fill", colour, "-stroke", "none", "-gravity", "center",
            "-annotate", offset, words, "-gravity", "northwest"]


def cross(size, colour, width=2):
    m = size // 4
    return fill("none", colour, width) + ["-draw", f"line {m},{m} {size - m - 1},{size - m - 1}",
                                          "-draw", f"line {size - m - 1},{m} {m},{size - m - 1}"]


def spinner_frame(path, lit):
    ops = []
    for i in range(10):
        angle = 2 * math.pi * i / 10 - math.pi / 2
        x, y = 40 + 28 * math.cos(angle), 40 + 28 * math.sin(angle)
        colour = "#ffffff" if i == lit else "#7f7f7f"
        r = 6 if i == lit else 4
        ops += fill(colour) + ["-draw", f"circle {x:.1f},{y:.1f} {x + r:.1f},{y:.1f}"]
    draw(path, (80, 80), *ops)


def main(out):
    os.makedirs(out, exist_ok=True)
    p = lambda name: os.path.join(out, name)  # noqa: E731
    for name, colour in (("normal", GREY), ("hot", "#ffffff"), ("pushed", "#dddddd")):
        draw(p(f"btn_close_{name}.png"), (18, 18), *cross(18, colour))
        draw(p(f"btn_min_{name}.png"), (18, 18), *fill("none", colour, 2), "-draw", "line 4,12 13,12")
    for frame in range(1, 11):
        spinner_frame(p(f"gif{frame:02d}.png"), frame - 1)
    draw(p("icon_ok.png"), (80, 80), *fill("#2ecc71"), "-draw", "circle 40,40 40,8",
         *fill("none", "#ffffff", 7), "-draw", "polyline 24,41 36,53 57,30")
    draw(p("icon_lose.png"), (80, 80), *fill("#e74c3c"), "-draw", "circle 40,40 40,8",
         *fill("none", "#ffffff", 7), "-draw", "line 28,28 52,52", "-draw", "line 52,28 28,52")
    for name, colour in (("normal", "#35baec"), ("focus", "#5fcaf2"), ("on", "#2a95bd")):
        draw(p(f"btn_retry_{name}.png"), (100, 30), *fill(colour), "-draw", "roundrectangle 0,0 99,29 4,4")
        draw(p(f"btn_blue_{name}.png"), (100, 30), *fill(colour), "-draw", "roundrectangle 0,0 99,29 4,4")
    for name, colour in (("normal", "#35baec"), ("hot", "#5fcaf2"), ("disabled", "#a9dff3")):
        draw(p(f"btn_login_{name}.png"), (230, 30), *fill(colour), "-draw", "roundrectangle 0,0 229,29 4,4")
    draw(p("pic01.png"), (48, 48), *fill("#35baec"), "-draw", "circle 24,24 24,3",
         *fill("#ffffff"), "-draw", "rectangle 21,11 27,30", "-draw", "circle 24,36 24,39")
    draw(p("hint.png"), (16, 16), *fill("#f5a623"), "-draw", "circle 8,8 8,1",
         *fill("#ffffff"), "-draw", "rectangle 7,4 9,9", "-draw", "rectangle 7,11 9,12")
    for name, colour in (("normal", "#bbbbbb"), ("focus", BLUE)):
        draw(p(f"icon_user_{name}.png"), (20, 20), *fill(colour), "-draw", "circle 10,6 10,2",
             "-draw", "ellipse 10,19 8,7 180,360")
        draw(p(f"icon_password_{name}.png"), (20, 20), *fill("none", colour, 2), "-draw", "arc 5,1 15,13 180,360",
             *fill(colour), "-draw", "roundrectangle 3,8 16,18 2,2")
    qr = []
    for x, y in ((1, 1), (11, 1), (1, 11)):
        qr += fill("none", DARK, 1.5) + ["-draw", f"rectangle {x},{y} {x + 5},{y + 5}"]
    draw(p("scansign.png"), (18, 18), *qr, *fill(DARK), "-draw", "rectangle 11,11 16,16")
    draw(p("chk_normal.png"), (14, 14), *fill("#ffffff", "#bbbbbb", 1), "-draw", "rectangle 0.5,0.5 13.5,13.5")
    draw(p("chk_selected.png"), (14, 14), *fill(BLUE), "-draw", "rectangle 0,0 13,13",
         *fill("none", "#ffffff", 2), "-draw", "polyline 3,7 6,10 11,4")
    draw(p("avatar.png"), (36, 36), *fill("#5a6070"), "-draw", "circle 18,18 18,1",
         *fill("#d8dce3"), "-draw", "circle 18,14 18,8", "-draw", "ellipse 18,32 11,9 180,360")
    for name, colour in (("normal", "#8a8f99"), ("on", "#ffffff")):
        draw(p(f"icon_list_{name}.png"), (24, 24), *fill(colour),
             "-draw", "rectangle 4,5 20,7", "-draw", "rectangle 4,11 20,13", "-draw", "rectangle 4,17 20,19")
        draw(p(f"icon_history_{name}.png"), (24, 24), *fill("none", colour, 2), "-draw", "circle 12,12 12,3",
             "-draw", "polyline 12,7 12,12 16,15")
        draw(p(f"icon_help_{name}.png"), (24, 24), *fill("none", colour, 2), "-draw", "circle 12,12 12,3",
             *text("?", colour, 13))
        draw(p(f"icon_vnc_{name}.png"), (24, 24), *fill("none", colour, 2), "-draw", "rectangle 3,4 21,16",
             "-draw", "line 8,20 16,20", "-draw", "line 12,16 12,20")
        draw(p(f"icon_more_{name}.png"), (24, 24), *fill(colour), "-draw", "circle 5,12 5,10",
             "-draw", "circle 12,12 12,10", "-draw", "circle 19,12 19,10")
    draw(p("flag.png"), (4, 24), *fill(BLUE), "-draw", "rectangle 0,0 3,23")
    draw(p("icon_search.png"), (16, 16), *fill("none", GREY, 2), "-draw", "circle 6.5,6.5 6.5,2",
         "-draw", "line 10,10 14,14")
    draw(p("btn_refresh.png"), (16, 16), *fill("none", BLUE, 2), "-draw", "arc 2,2 14,14 30,330",
         *fill(BLUE), "-draw", "polygon 10,1 15,5 10,8")
    bars = (("icon_bar.png", "#35baec"), ("icon_bar2.png", "#f5a623"), ("icon_bar3_normal.png", "#2ecc71"),
            ("icon_bar3_error.png", "#e74c3c"), ("icon_bar3_offline.png", "#bbbbbb"))
    for name, colour in bars:
        draw(p(name), (48, 48), *fill(colour), "-draw", "roundrectangle 4,6 44,34 3,3",
             *fill("#ffffff"), "-draw", "rectangle 8,10 40,30", *fill(colour), "-draw", "rectangle 18,36 30,40",
             "-draw", "roundrectangle 12,40 36,43 1,1")
    draw(p("icon_triangle_unfold.png"), (10, 10), *fill(GREY), "-draw", "polygon 1,3 9,3 5,8")
    draw(p("icon_triangle_up.png"), (10, 10), *fill(GREY), "-draw", "polygon 3,1 3,9 8,5")
    for index, word in ((1, "全部"), (2, "异常"), (3, "离线")):
        draw(p(f"btn{index}_on.png"), (70, 24), *fill(BLUE), "-draw", "roundrectangle 0,0 69,23 3,3",
             *text(word, "#ffffff", 12))
        draw(p(f"btn{index}_normal.png"), (70, 24), *fill("#ffffff", "#dddddd", 1),
             "-draw", "roundrectangle 0.5,0.5 68.5,22.5 3,3", *text(word, "#666666", 12))
    draw(p("logo.png"), (64, 64), *fill(BLUE), "-draw", "roundrectangle 0,0 63,63 12,12", *text("T", "#ffffff", 40))
    group = fill("#ffffff") + ["-draw", "rectangle 0,0 119,119"]
    for row in range(12):
        for col in range(12):
            if (row * 7 + col * 3 + row * col) % 5 < 2:
                group += fill(DARK) + ["-draw", f"rectangle {col * 10},{row * 10} {col * 10 + 9},{row * 10 + 9}"]
    draw(p("feedback_group.png"), (120, 120), *group)


def main_qr(out):
    """The QR window's close button: normal, shown (on) and hovered (focus)."""
    os.makedirs(out, exist_ok=True)
    for name, back, colour in (("normal", "none", GREY), ("on", "none", DARK), ("focus", "#e5e5e5", DARK)):
        draw(os.path.join(out, f"close_top_{name}.png"), (29, 29), *fill(back), "-draw", "rectangle 0,0 28,28",
             *cross(29, colour))


def main_icon(logo, icon):
    """The desktop shortcut's icon: the logo at the sizes Windows shows."""
    subprocess.run(["convert", logo, "-define", "icon:auto-resize=48,32,16", "ico:" + icon], check=True)


if __name__ == "__main__":
    top = os.path.join(os.path.dirname(__file__), "..")
    images = sys.argv[1] if len(sys.argv) > 1 else os.path.join(top, "console", "skin", "images")
    main(images)
    main_qr(sys.argv[2] if len(sys.argv) > 2 else os.path.join(top, "qrsignin", "skin", "images"))
    main_icon(os.path.join(images, "logo.png"),
              sys.argv[3] if len(sys.argv) > 3 else os.path.join(top, "launcher", "small.ico"))
