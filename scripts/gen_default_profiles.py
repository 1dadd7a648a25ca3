#!/usr/bin/env python3
"""Generates the factory data the device pages read from DefaultData/.

    keyboard.Json        the keyboard's factory profile: lighting, audio lighting, the 170 key
                         positions with their default codes, system settings, custom colours
    default_light.json   the built-in light modes of each page type (keyboard 0, mouse 1,
                         mouse pad 2, headset 3): language key, offered or not, device mode code

    gen_default_profiles.py               write both files
    gen_default_profiles.py --check       exit 1 when a committed file differs from the output
    gen_default_profiles.py --lang en|cn  print the language texts of the mode names (the block
                                          kept at the top of skin/lan_en.xml, skin/lan_cn.xml)

The files are written as the program writes stored JSON: three-space indentation, members in
sorted order, a line feed at the end.
"""
import argparse
import json
import pathlib
import sys
from xml.sax.saxutils import quoteattr

ROOT = pathlib.Path(__file__).resolve().parent.parent
DATA = ROOT / "DefaultData"

# Default code of each page key position (function type, parameter 1, parameter 2), ten per row.
CODES_TEXT = """
20.00.29 20.00.3a 20.00.3b 20.00.3c 20.00.3d 20.00.3e 20.00.3f 20.00.40 20.00.41 20.00.42
20.00.43 20.00.44 20.00.45 20.00.46 20.00.47 20.00.48 a0.1b.00 a0.24.00 20.00.00 20.00.00
20.00.00 20.00.35 20.00.1e 20.00.1f 20.00.20 20.00.21 20.00.22 20.00.23 20.00.24 20.00.25
20.00.26 20.00.27 20.00.2d 20.00.2e 20.00.2a 20.00.49 20.00.4a 20.00.4b 20.00.53 20.00.54
20.00.55 20.00.56 20.00.2b 20.00.14 20.00.1a 20.00.08 20.00.15 20.00.17 20.00.1c 20.00.18
20.00.0c 20.00.12 20.00.13 20.00.2f 20.00.30 20.00.31 20.00.4c 20.00.4d 20.00.4e 20.00.5f
20.00.60 20.00.61 20.00.32 20.00.39 20.00.04 20.00.16 20.00.07 20.00.09 20.00.0a 20.00.0b
20.00.0d 20.00.0e 20.00.0f 20.00.33 20.00.34 20.00.28 20.00.5c 20.00.5d 20.00.5e 20.00.8a
20.00.8b 20.00.90 20.00.91 20.00.88 20.02.00 20.00.1d 20.00.1b 20.00.06 20.00.19 20.00.05
20.00.11 20.00.10 20.00.36 20.00.37 20.00.38 20.20.00 20.00.52 20.00.59 20.00.5a 20.00.5b
20.00.87 20.00.89 20.00.64 20.00.85 20.00.00 20.01.00 20.08.00 20.04.00 20.00.2c 20.40.00
a0.01.00 20.00.65 20.10.00 20.00.50 20.00.51 20.00.4f 20.00.62 20.00.63 20.00.58 20.00.57
d0.a2.01 d0.a2.02 d0.a2.03 d0.a2.04 d0.a2.05 20.80.00 20.00.00 20.00.00 20.00.00 20.00.00
""" + " 20.00.00" * 40


def packed_codes():
    codes = [[int(part, 16) for part in word.split(".")] for word in CODES_TEXT.split()]
    assert len(codes) == 170, len(codes)
    return [t << 16 | p1 << 8 | p2 for t, p1, p2 in codes]


# Light modes of each page type, in page mode order: (language key, offered, English, Chinese).
# A mode's device code is its page mode + 1: the firmware counts its modes from 1.
KEYBOARD_MODES = [
    ("light_mode_builtin", True, "Built-in effect", "内置灯效"),             # 0
    ("light_mode_wave", True, "Wave", "波浪"),                               # 1
    ("light_mode_fast_wave", True, "Fast wave", "快速波浪"),                 # 2
    ("light_mode_snake", True, "Snake", "蛇形"),                             # 3
    ("light_mode_spectrum", True, "Spectrum", "光谱"),                       # 4
    ("light_mode_breathing", True, "Breathing", "呼吸"),                     # 5
    ("light_mode_static", True, "Static", "常亮"),                           # 6
    ("light_mode_reactive", True, "Reactive", "触发"),                       # 7
    ("light_mode_reactive_ripple", True, "Reactive ripple", "触发涟漪"),     # 8
    ("light_mode_reactive_line", True, "Reactive line", "触发横线"),         # 9
    ("light_mode_twinkle", True, "Twinkle", "闪烁星光"),                     # 10
    ("light_mode_colour_cycle", True, "Colour cycle", "色彩循环"),           # 11
    ("light_mode_row_wave", True, "Row wave", "行波浪"),                     # 12
    ("light_mode_stream", True, "Stream", "流光"),                           # 13
    ("light_mode_starlight", True, "Starlight", "星光"),                     # 14
    ("light_mode_random_breathing", True, "Random breathing", "随机呼吸"),   # 15
    ("light_mode_sparkle", True, "Sparkle", "火花"),                         # 16
    ("light_mode_zone", True, "Zones", "分区"),                              # 17
    ("light_mode_ripple", True, "Ripple", "涟漪"),                           # 18
    ("light_mode_reserved", False, "Reserved", "保留"),                      # 19
    ("light_mode_custom", True, "Custom colours", "自定义颜色"),             # 20
    ("light_mode_rain", True, "Rain", "雨滴"),                               # 21
    ("light_mode_spiral", True, "Spiral", "螺旋"),                           # 22
    ("light_mode_blinking", True, "Blinking", "闪烁"),                       # 23
    ("light_mode_rotation", True, "Rotation", "旋转"),                       # 24
    ("light_mode_reactive_fade", True, "Reactive fade", "触发渐隐"),         # 25
    ("light_mode_breathing_palette", True, "Colour breathing", "彩色呼吸"),  # 26
    ("light_mode_blinking_palette", True, "Colour blinking", "彩色闪烁"),    # 27
    ("light_mode_off", True, "Off", "关闭"),                                 # 28
    ("light_mode_music", True, "Music", "音乐律动"),                         # 29
    ("light_mode_audio_colour", True, "Audio colour", "音频颜色"),           # 30
]
assert len(KEYBOARD_MODES) == 31

MOUSE_MODES = [
    ("light_mode_mouse_wave", True, "Mouse wave", "鼠标波浪"),               # 0
    ("light_mode_spectrum", True, "Spectrum", "光谱"),                       # 1
    ("light_mode_breathing", True, "Breathing", "呼吸"),                     # 2
    ("light_mode_static", True, "Static", "常亮"),                           # 3
    ("light_mode_blinking", True, "Blinking", "闪烁"),                       # 4
    ("light_mode_mouse_trail", True, "Trail", "拖尾"),                       # 5
    ("light_mode_mouse_sparkle", True, "Random sparkle", "随机火花"),        # 6
    ("light_mode_colour_cycle", True, "Colour cycle", "色彩循环"),           # 7
    ("light_mode_mouse_dpi", True, "DPI colour", "DPI 颜色"),                # 8
    ("light_mode_mouse_reactive", True, "Click reactive", "点击触发"),       # 9
    ("light_mode_off", True, "Off", "关闭"),                                 # 10
    ("light_mode_music", True, "Music", "音乐律动"),                         # 11
]

PAD_MODES = [
    ("light_mode_pad_wave", True, "Edge wave", "边缘波浪"),                  # 0
    ("light_mode_spectrum", True, "Spectrum", "光谱"),                       # 1
    ("light_mode_breathing", True, "Breathing", "呼吸"),                     # 2
    ("light_mode_static", True, "Static", "常亮"),                           # 3
    ("light_mode_blinking", True, "Blinking", "闪烁"),                       # 4
    ("light_mode_reserved", False, "Reserved", "保留"),                      # 5
    ("light_mode_pad_chase", True, "Chase", "追逐"),                         # 6
    ("light_mode_pad_split", True, "Two colours", "双色"),                   # 7
    ("light_mode_off", True, "Off", "关闭"),                                 # 8
]

HEADSET_MODES = [
    ("light_mode_builtin", True, "Built-in effect", "内置灯效"),             # 0
    ("light_mode_spectrum", True, "Spectrum", "光谱"),                       # 1
    ("light_mode_breathing", True, "Breathing", "呼吸"),                     # 2
    ("light_mode_static", True, "Static", "常亮"),                           # 3
    ("light_mode_blinking", True, "Blinking", "闪烁"),                       # 4
    ("light_mode_reserved", False, "Reserved", "保留"),                      # 5
    ("light_mode_reserved", False, "Reserved", "保留"),                      # 6
    ("light_mode_reserved", False, "Reserved", "保留"),                      # 7
    ("light_mode_off", True, "Off", "关闭"),                                 # 8
]

# The keyboard's zones (the zone mode's own list); the other kinds have none.
KEYBOARD_AREAS = [
    ("light_area_all", "All keys", "全部按键"),
    ("light_area_letters", "Letter keys", "字母键区"),
    ("light_area_function", "Function row", "功能键区"),
    ("light_area_navigation", "Arrows and navigation", "方向与编辑键区"),
    ("light_area_numpad", "Number pad", "数字键区"),
]


def mode_list(modes):
    return [{"LightName": key, "visible": offered, "value": index + 1}
            for index, (key, offered, _, _) in enumerate(modes)]


def default_light():
    return {
        "DefaultLightName": [mode_list(m) for m in (KEYBOARD_MODES, MOUSE_MODES, PAD_MODES,
                                                     HEADSET_MODES)],
        "AreaLightName": [[{"LightName": key} for key, _, _ in KEYBOARD_AREAS], [], [], []],
    }


def keyboard_profile():
    keys = [{"Assignment": code, "DefaultAssignment": code} for code in packed_codes()]
    entry = {
        # Multi-colour wave at full brightness and middle speed.
        "LightInfo": {"SelectItem": 1, "Light": 4, "Speed": 2, "Fx": 0, "MultiColor": 1,
                      "Red": 255, "Green": 0, "Blue": 0, "ZZCCLedMode": 0, "CustomGroup": 0,
                      "OldLedmode": 0},
        "AudioLightInfo": {"AudioMode": 0, "BkColorR": 0, "BkColorG": 0, "BkColorB": 0,
                           "FgColorR": 255, "FgColorG": 255, "FgColorB": 255, "7ColorFlags": 1,
                           "ColorTypeFlags": 1},
        "KeyList": keys,
        # Repeat 16: the middle of the repeat slider (0-31); delay option 1 (500 ms).
        "SystemStages": {"Repeat": 16, "RepeatDelay": 1, "Key6Flag": 0, "PollingRate": 0,
                         "WFlag": 0, "WinFlag": 0},
        # Colour groups are filled with zero colours when first read.
        "CustomLightMode": {"CustomLightModeGroupIndex": 0, "LightColorInfo": []},
    }
    return {"profilename": "", "profileUUID": "", "Device": [entry]}


def styled(value):
    # jsoncpp's styled writer: three spaces, sorted members, " : " between name and value.
    text = json.dumps(value, indent=3, sort_keys=True, ensure_ascii=False, separators=(",", " : "))
    return text + "\n"


def language_block(lang):
    column = 2 if lang == "en" else 3
    seen = {}
    for modes in (KEYBOARD_MODES, MOUSE_MODES, PAD_MODES, HEADSET_MODES):
        for mode in modes:
            seen.setdefault(mode[0], mode[column])
    for key, en, cn in KEYBOARD_AREAS:
        seen.setdefault(key, en if lang == "en" else cn)
    return "".join(f"  <Text id={quoteattr(key)} value={quoteattr(text)}/>\n"
                   for key, text in seen.items())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--check", action="store_true")
    parser.add_argument("--lang", choices=("en", "cn"))
    args = parser.parse_args()
    if args.lang:
        sys.stdout.write(language_block(args.lang))
        return 0
    outputs = {DATA / "keyboard.Json": styled(keyboard_profile()),
               DATA / "default_light.json": styled(default_light())}
    stale = False
    for path, text in outputs.items():
        if args.check:
            if not path.exists() or path.read_text(encoding="utf-8") != text:
                print(f"{path.relative_to(ROOT)} is out of date", file=sys.stderr)
                stale = True
        else:
            path.write_text(text, encoding="utf-8")
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main())
