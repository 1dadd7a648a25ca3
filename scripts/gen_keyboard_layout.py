#!/usr/bin/env python3
"""Generates the keyboard page layout: function tabs, the key caps and lights, the system panel.

Each page position has a fixed default key code; the code says which physical key the position
is, and so where it sits and what its legend reads. Positions whose code is empty (20.00.00)
are not keys of any keyboard: their buttons exist (the page addresses all 170) but stay hidden.

The page is a row: the function tabs down the left, then "device_function_switch", whose items
are indexed as the page selects them (0 keys and lights, 1 macros, 2 cursor, 3 system). Item 0
shows the key picture with "device_key_function_switch" under it (0 lighting, 1 key assignment,
2 key cursor), so the keys stay in view and clickable while a key's panel is open.

The lighting effects walk the same picture: the script also writes the key order, the twinkle
pool, the rings around the O key and each key's centre and angle (src/devices/
KeyboardEffectTables.inc), so the effects follow the keys where the page draws them.

    gen_keyboard_layout.py            write the layout and the effect tables
    gen_keyboard_layout.py --check    exit 1 when a committed file differs from the output
"""
import math
import argparse
import pathlib
import re
import sys
from xml.sax.saxutils import quoteattr

ROOT = pathlib.Path(__file__).resolve().parent.parent
OUTPUT = ROOT / "skin" / "XML" / "DeviceXml" / "keyboarddevice.xml"
EFFECT_TABLES = ROOT / "src" / "devices" / "KeyboardEffectTables.inc"

# The page's 16 px inset, the function tabs, a gap, the panel border and the 23.75 units of the
# keyboard must fit the 1000 px window: 36 px per unit is the largest grid that leaves the tabs
# room for their words (a quarter unit must stay a whole number of pixels).
UNIT = 36      # px per key unit
MARGIN = 8     # panel border around the keyboard
PAGE_INSET = 16
TAB_WIDTH = 88
TAB_GAP = 8
WINDOW_WIDTH = 1000
PAGE_HEIGHT = 640 - 40 - 56  # the 640 px window less its title bar and selector row
# The key assignment and lighting panels sit under the keyboard: the tallest section of either
# has four 28 px rows (the lighting panel's effect column; its colour column is no taller).
KEY_SET_MIN_HEIGHT = 12 + 4 * 28 + 3 * 8 + 12
LIGHT_INSET = 1  # the light fills the cell but for a hairline gap to its neighbours
CAP_INSET = 4    # the cap sits inside its light, which shows as a lit rim
# Legends longer than this on a one-unit cap take the smaller key font so they are not clipped.
LONG_LEGEND = 3

# Default code of each position (function type, parameter 1, parameter 2), ten per row.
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

EMPTY = (0x20, 0, 0)


def parse_codes():
    codes = [tuple(int(part, 16) for part in word.split(".")) for word in CODES_TEXT.split()]
    assert len(codes) == 170, len(codes)
    return codes


def key(usage):
    return (0x20, 0, usage)


def modifier(bit):
    return (0x20, bit, 0)


# Column origins in key units: a macro column, the main block, navigation, numpad.
MACRO_X = 0.0
MAIN_X = 1.25
NAV_X = MAIN_X + 15.25
PAD_X = NAV_X + 3.25
# Row origins: function row, then the five rows of the main block, then the keys of other
# national layouts, which no single keyboard has all of, in a row of their own.
FN_Y, NUM_Y, TOP_Y, HOME_Y, LOW_Y, BOTTOM_Y, EXTRA_Y = 0.0, 1.25, 2.25, 3.25, 4.25, 5.25, 6.75


def build_places():
    """code -> (x, y, w, h, legend), all in key units."""
    places = {}

    def put(code, x, y, legend, w=1.0, h=1.0):
        assert code not in places, code
        places[code] = (x, y, w, h, legend)

    def row(usages_and_legends, x, y):
        for i, (usage, legend) in enumerate(usages_and_legends):
            put(key(usage), x + i, y, legend)

    # Function row.
    put(key(0x29), MAIN_X, FN_Y, "Esc")
    for i in range(12):
        group = i // 4
        put(key(0x3A + i), MAIN_X + 2 + i + group * 0.5, FN_Y, f"F{i + 1}")
    row([(0x46, "PrtSc"), (0x47, "ScrLk"), (0x48, "Pause")], NAV_X, FN_Y)
    put((0xA0, 0x1B, 0), PAD_X + 2, FN_Y, "GM")
    put((0xA0, 0x24, 0), PAD_X + 3, FN_Y, "◆")

    # Number row.
    row([(0x35, "`")] + [(0x1E + i, str((i + 1) % 10)) for i in range(10)] + [(0x2D, "-"), (0x2E, "=")],
        MAIN_X, NUM_Y)
    put(key(0x2A), MAIN_X + 13, NUM_Y, "Backspace", w=2)
    row([(0x49, "Ins"), (0x4A, "Home"), (0x4B, "PgUp")], NAV_X, NUM_Y)
    row([(0x53, "Num"), (0x54, "/"), (0x55, "*"), (0x56, "-")], PAD_X, NUM_Y)

    # Top letter row.
    put(key(0x2B), MAIN_X, TOP_Y, "Tab", w=1.5)
    row([(0x14, "Q"), (0x1A, "W"), (0x08, "E"), (0x15, "R"), (0x17, "T"), (0x1C, "Y"), (0x18, "U"),
         (0x0C, "I"), (0x12, "O"), (0x13, "P"), (0x2F, "["), (0x30, "]")], MAIN_X + 1.5, TOP_Y)
    put(key(0x31), MAIN_X + 13.5, TOP_Y, "\\", w=1.5)
    row([(0x4C, "Del"), (0x4D, "End"), (0x4E, "PgDn")], NAV_X, TOP_Y)
    row([(0x5F, "7"), (0x60, "8"), (0x61, "9")], PAD_X, TOP_Y)
    put(key(0x57), PAD_X + 3, TOP_Y, "+", h=2)

    # Home row.
    put(key(0x39), MAIN_X, HOME_Y, "Caps", w=1.75)
    row([(0x04, "A"), (0x16, "S"), (0x07, "D"), (0x09, "F"), (0x0A, "G"), (0x0B, "H"), (0x0D, "J"),
         (0x0E, "K"), (0x0F, "L"), (0x33, ";"), (0x34, "'")], MAIN_X + 1.75, HOME_Y)
    put(key(0x28), MAIN_X + 12.75, HOME_Y, "Enter", w=2.25)
    row([(0x5C, "4"), (0x5D, "5"), (0x5E, "6")], PAD_X, HOME_Y)

    # Lower letter row.
    put(modifier(0x02), MAIN_X, LOW_Y, "Shift", w=2.25)
    row([(0x1D, "Z"), (0x1B, "X"), (0x06, "C"), (0x19, "V"), (0x05, "B"), (0x11, "N"), (0x10, "M"),
         (0x36, ","), (0x37, "."), (0x38, "/")], MAIN_X + 2.25, LOW_Y)
    put(modifier(0x20), MAIN_X + 12.25, LOW_Y, "Shift", w=2.75)
    put(key(0x52), NAV_X + 1, LOW_Y, "↑")
    row([(0x59, "1"), (0x5A, "2"), (0x5B, "3")], PAD_X, LOW_Y)
    put(key(0x58), PAD_X + 3, LOW_Y, "Ent", h=2)

    # Bottom row: a full-size bottom row with Fn and both Windows keys.
    put(modifier(0x01), MAIN_X, BOTTOM_Y, "Ctrl", w=1.25)
    put(modifier(0x08), MAIN_X + 1.25, BOTTOM_Y, "Win", w=1.25)
    put(modifier(0x04), MAIN_X + 2.5, BOTTOM_Y, "Alt", w=1.25)
    put(key(0x2C), MAIN_X + 3.75, BOTTOM_Y, "", w=6.25)
    put(modifier(0x40), MAIN_X + 10, BOTTOM_Y, "Alt")
    put((0xA0, 0x01, 0), MAIN_X + 11, BOTTOM_Y, "Fn")
    put(modifier(0x80), MAIN_X + 12, BOTTOM_Y, "Win")
    put(key(0x65), MAIN_X + 13, BOTTOM_Y, "Menu")
    put(modifier(0x10), MAIN_X + 14, BOTTOM_Y, "Ctrl")
    row([(0x50, "←"), (0x51, "↓"), (0x4F, "→")], NAV_X, BOTTOM_Y)
    put(key(0x62), PAD_X, BOTTOM_Y, "0", w=2)
    put(key(0x63), PAD_X + 2, BOTTOM_Y, ".")

    # Macro keys, down the left edge beside the main block.
    for i in range(5):
        put((0xD0, 0xA2, i + 1), MACRO_X, NUM_Y + i, f"M{i + 1}")

    # Keys of the ISO, JIS, Korean and Brazilian layouts.
    row([(0x32, "#"), (0x64, "\\|"), (0x87, "Ro"), (0x89, "¥"), (0x8A, "変換"), (0x8B, "無変"),
         (0x88, "かな"), (0x90, "한/영"), (0x91, "한자"), (0x85, ",")], MAIN_X, EXTRA_Y)
    return places


def px(units):
    value = units * UNIT
    assert value == int(value), units
    return int(value)


def rect(x, y, w, h, inset):
    left, top = MARGIN + px(x) + inset, MARGIN + px(y) + inset
    return f"{left},{top},{MARGIN + px(x + w) - inset},{MARGIN + px(y + h) - inset}"


def check_no_overlap(placed):
    cells = {}
    for position, (x, y, w, h, _) in placed.items():
        for i in range(int(w * 4)):
            for j in range(int(h * 4)):
                cell = (x * 4 + i, y * 4 + j)
                assert cell not in cells, f"positions {cells.get(cell)} and {position} overlap"
                cells[cell] = position


# Colours of the program's look.
WINDOW_BG = "#FF15171C"
PANEL_BG = "#FF1E2128"
RAISED = "#FF2A2E37"
HOVER = "#FF343945"
BORDER = "#FF3A3F4B"
TEXT = "#FFE8EAED"
SECONDARY = "#FF9AA0A6"
ACCENT = "#FF22C7E8"
ACCENT_PRESSED = "#FF159DB8"
ERROR = "#FFEF4B4B"

# Fonts of the start-up table: 14 px text, 12 px captions, 16 px section titles, 11 and 10 px legends.
FONT_TEXT, FONT_CAPTION, FONT_TITLE, FONT_LEGEND, FONT_LEGEND_SMALL = 7, 8, 4, 9, 10

# Function tabs, in the order the page numbers them: (name, language key or None, shown). The
# profile store selects among all eight, so the page carries those no keyboard offers, hidden.
FUNCTION_TABS = [
    ("deng_Op_tab", "kb_tab_lighting_text", True),
    ("key_Op_tab", "kb_tab_keys_text", True),
    ("macro_Op_tab", "kb_tab_macros_text", True),
    ("system_Op_tab", "kb_tab_system_text", True),
    ("cursor_Op_tab", None, False),
    ("6533_voice_Op_tab", None, False),
    ("magic_Op_tab", None, False),
    ("Virtual7.1_Op_tab", None, False),
]

# The profile store's row at the top of the page, and its buttons: (name, language key, colour).
# Deleting and resetting lose the profile's settings: they take the error colour.
STORE_HEIGHT = 40
PROFILE_BUTTONS = [
    ("device_add_btn", "profile_add_text", TEXT),
    ("device_sub_btn", "profile_delete_text", ERROR),
    ("device_copy_btn", "profile_copy_text", TEXT),
    ("device_import_btn", "profile_import_text", TEXT),
    ("device_export_btn", "profile_export_text", TEXT),
    ("device_reset_btn", "profile_reset_text", ERROR),
]

# Option values in the order the page numbers the options. Polling rate option 0 is what an
# out-of-range setting falls back to, so it is the keyboard's usual 1000 Hz.
POLLING_RATES = [("1000 Hz", "kb_polling_1000_text"), ("500 Hz", "kb_polling_500_text"),
                 ("250 Hz", "kb_polling_250_text"), ("125 Hz", "kb_polling_125_text")]
REPEAT_DELAYS = [("250 ms", "kb_delay_250_text"), ("500 ms", "kb_delay_500_text"),
                 ("750 ms", "kb_delay_750_text"), ("1000 ms", "kb_delay_1000_text")]
# The repeat rate uses the system's keyboard speed scale: 0 (slowest) to 31 (fastest).
REPEAT_RATE_MAX = 31

# Option groups are per window and every device page shares the main window: the names carry
# the page's kind so that a mouse page's options never deselect the keyboard's.
TAB_GROUP = "keyboard_function_tab"
POLLING_GROUP = "keyboard_polling_rate"
DELAY_GROUP = "keyboard_repeat_delay"

# Check boxes and radio options: a 16 px box drawn at the left of the option, the text after it.
OPTION_HEIGHT = 28
BOX = 16


def box_images(kind):
    top = (OPTION_HEIGHT - BOX) // 2
    dest = f"dest='0,{top},{BOX},{top + BOX}'"
    return (f'normalimage="file=\'{kind}_off.png\' {dest}" '
            f'selectedimage="file=\'{kind}_on.png\' {dest}"')


def text_attrs(key, font, colour):
    return f'text="{key}" resourcetext="true" font="{font}" textcolor="{colour}"'


def choice(name, key, group, width, kind):
    group_attr = f' group="{group}"' if group else ""
    return (f'<Option name="{name}"{group_attr} width="{width}" height="{OPTION_HEIGHT}" '
            f'{text_attrs(key, FONT_TEXT, TEXT)} align="left" textpadding="{BOX + 8},0,0,0" '
            f'hottextcolor="#FFFFFFFF" {box_images(kind)}/>')


def title(key):
    return f'<Label height="24" {text_attrs(key, FONT_TITLE, TEXT)}/>'


def caption(key, height=20):
    return f'<Label height="{height}" {text_attrs(key, FONT_CAPTION, SECONDARY)}/>'


def label(key):
    return f'<Label height="20" {text_attrs(key, FONT_TEXT, TEXT)}/>'


def section(children):
    """A panel holding rows; it is as tall as its rows (each row's line names its height)."""
    rows = [c for c in children if not c.startswith((" ", "</"))]
    heights = [int(re.search(r' height="(\d+)"', row).group(1)) for row in rows]
    height = 16 + sum(heights) + 16
    return ([f'<VerticalLayout height="{height}" inset="16,16,16,16" bkcolor="{PANEL_BG}" '
             'borderround="6,6">'] + ["  " + c for c in children] + ["</VerticalLayout>"])


def gap(height):
    return f'<Control height="{height}"/>'


def function_tabs():
    lines = [f'<VerticalLayout name="keyboard_function_tabs" width="{TAB_WIDTH}" inset="0,8,0,8" '
             f'childpadding="4" bkcolor="{PANEL_BG}" borderround="6,6">']
    for i, (name, key, shown) in enumerate(FUNCTION_TABS):
        text = f' {text_attrs(key, FONT_TEXT, SECONDARY)}' if key else ""
        hidden = "" if shown else ' visible="false"'
        selected = ' selected="true"' if i == 0 else ""
        # The selected tab: accent text and an accent bar at its left edge.
        lines.append(f'  <Option name="{name}" group="{TAB_GROUP}" height="40"{text} align="left" '
                     f'textpadding="16,0,4,0" hottextcolor="{TEXT}" selectedtextcolor="{ACCENT}" '
                     f'selectedimage="file=\'tab_bar.png\' dest=\'0,8,3,32\'"{selected}{hidden}/>')
    lines.append("</VerticalLayout>")
    return lines


def system_panel():
    """Polling rate and key options on the left, key repeat on the right."""
    polling = section([
        title("kb_polling_title_text"),
        gap(4),
        caption("kb_polling_caption_text"),
        gap(12),
        '<HorizontalLayout height="%d">' % OPTION_HEIGHT,
    ] + ["  " + choice(f"polling_rate_option_{i}", key, POLLING_GROUP, 96, "radio")
         for i, (_, key) in enumerate(POLLING_RATES)] + ["</HorizontalLayout>"])
    options = section([
        title("kb_options_title_text"),
        gap(4),
        caption("kb_options_caption_text"),
        gap(12),
        choice("6flag_option", "kb_6flag_text", None, 0, "check"),
        gap(4),
        choice("wflag_option", "kb_wflag_text", None, 0, "check"),
        gap(4),
        choice("winlockflag_option", "kb_winlock_text", None, 0, "check"),
    ])
    repeat = section([
        title("kb_repeat_title_text"),
        gap(4),
        caption("kb_repeat_caption_text"),
        gap(16),
        label("kb_repeat_rate_text"),
        gap(4),
        '<HorizontalLayout height="28" childpadding="16">',
        f'  <Slider name="repeat_rate_slider" min="0" max="{REPEAT_RATE_MAX}" value="0" hor="true" '
        f'trackheight="4" bkcolor="{BORDER}" forecolor="{ACCENT}" thumbcolor="{ACCENT}" '
        'thumbsize="14,14" step="1"/>',
        # The slider's value, written here by the page (empty until it does, never a stale 0).
        f'  <Label name="repeat_rate_value_label" width="32" font="{FONT_TEXT}" '
        f'textcolor="{TEXT}" align="right"/>',
        "</HorizontalLayout>",
        gap(16),
        label("kb_repeat_delay_text"),
        gap(4),
        '<HorizontalLayout height="%d">' % OPTION_HEIGHT,
    ] + ["  " + choice(f"repeat_delay_check_{i}", key, DELAY_GROUP, 96, "radio")
         for i, (_, key) in enumerate(REPEAT_DELAYS)] + [
        "</HorizontalLayout>",
        gap(4),
        # The page writes the language text of "Repeat_Delay_Time" and the delay here: the
        # text carries its own trailing space, as the page appends the number directly.
        f'<Label name="repeat_delay_time_label1" height="20" font="{FONT_CAPTION}" '
        f'textcolor="{SECONDARY}"/>',
        gap(16),
        label("kb_repeat_try_text"),
        gap(4),
        f'<RichEdit name="repeat_input_richedit" height="64" font="{FONT_TEXT}" textcolor="{TEXT}" '
        f'bkcolor="{RAISED}" nativebkcolor="{RAISED}" nativetextcolor="{TEXT}" '
        f'bordercolor="{BORDER}" focusbordercolor="{ACCENT}" bordersize="1" borderround="6,6" '
        'textpadding="8,4,8,4"/>',
        gap(16),
        '<HorizontalLayout height="32">',
        "  <Control/>",
        f'  <Button name="reset_repeat_btn" width="112" {text_attrs("kb_repeat_reset_text", FONT_TEXT, WINDOW_BG)} '
        f'bkcolor="{ERROR}" hotbkcolor="#FFF26B6B" pushedbkcolor="#FFC83C3C" hottextcolor="{WINDOW_BG}" '
        'borderround="6,6"/>',
        "</HorizontalLayout>",
    ])
    lines = ['<HorizontalLayout name="keyboard_system_panel" childpadding="16">',
             '  <VerticalLayout width="416" childpadding="16">']
    lines += ["    " + l for l in polling + options]
    lines += ["    <Control/>", "  </VerticalLayout>", '  <VerticalLayout childpadding="16">']
    lines += ["    " + l for l in repeat]
    lines += ["    <Control/>", "  </VerticalLayout>", "</HorizontalLayout>"]
    return lines


def store_button(name, key, width, colour=TEXT, hover=HOVER):
    return (f'<Button name="{name}" width="{width}" height="32" {text_attrs(key, FONT_TEXT, colour)} '
            f'tooltip="{key}_tip" bkcolor="{RAISED}" hotbkcolor="{hover}" pushedbkcolor="{BORDER}" '
            'borderround="6,6"/>')


def profile_store():
    """The device's profiles: the list, the name edit with its rename button, and the profile
    buttons, which the spread button shows and hides."""
    lines = [f'<DeviceProfile name="DeviceProfileItem" height="{STORE_HEIGHT}" inset="8,4,8,4" '
             f'childpadding="8" bkcolor="{PANEL_BG}" borderround="6,6">']
    # The chevron lies over the combo's right end; the combo takes every press.
    lines += ['  <HorizontalLayout width="180">',
              f'    <Combo name="device_profile_combo" height="32" font="{FONT_TEXT}" '
              f'textcolor="{TEXT}" textpadding="10,0,28,0" bkcolor="{RAISED}" bordercolor="{BORDER}" '
              f'bordersize="1" borderround="6,6" itemfont="{FONT_TEXT}" itemtextcolor="{TEXT}" '
              f'itembkcolor="{PANEL_BG}" itemhotbkcolor="{HOVER}" itemselectedbkcolor="{HOVER}" '
              f'itemselectedtextcolor="{ACCENT}" itemtextpadding="10,0,10,0"/>',
              f'    <Label float="true" pos="152,0,176,32" text="\u25BE" font="{FONT_TEXT}" '
              f'textcolor="{SECONDARY}" align="center" mouse="false"/>',
              '  </HorizontalLayout>']
    lines += [f'  <Edit name="device_profile_name_edit" width="150" height="28" padding="0,2,0,0" '
              f'font="{FONT_TEXT}" textcolor="{TEXT}" nativebkcolor="{RAISED}" '
              f'nativetextcolor="{TEXT}" bkcolor="{RAISED}" bordercolor="{BORDER}" '
              f'focusbordercolor="{ACCENT}" bordersize="1" borderround="6,6" textpadding="8,0,8,0" '
              'maxchar="40"/>']
    lines += ["  " + store_button("device_profile_edit_save_btn", "profile_rename_text", 72)]
    lines += ["  <Control/>"]
    lines += [f'  <HorizontalLayout name="profile_menu_layout" width="{6 * 64 + 5 * 6}" '
              'childpadding="6" visible="false">']
    for name, key, colour in PROFILE_BUTTONS:
        lines += ["    " + store_button(name, key, 64, colour)]
    lines += ["  </HorizontalLayout>"]
    lines += ["  " + store_button("profile_fun_spread_btn", "profile_menu_text", 72, ACCENT)]
    lines += ["</DeviceProfile>"]
    return lines


def key_picture(codes, placed, panel_w, panel_h):
    lines = [f'<VerticalLayout name="keyboard_device_key_light" height="{panel_h}">',
             f'  <SelectPanel name="device_key_light" width="{panel_w}" height="{panel_h}"'
             f' bkcolor="{PANEL_BG}" borderround="6,6">']
    for position in range(len(codes)):
        if position in placed:
            x, y, w, h, legend = placed[position]
            font = FONT_LEGEND_SMALL if w == 1 and len(legend) > LONG_LEGEND else FONT_LEGEND
            # The light first, so the cap paints over it; it lets the mouse through to the panel
            # so a drag can start on the lit rim.
            lines.append(f'    <DeviceKeyButton name="light_{position}" float="true" '
                         f'pos="{rect(x, y, w, h, LIGHT_INSET)}" mouse="false"/>')
            lines.append(f'    <DeviceKeyButton name="key_{position}" float="true" '
                         f'pos="{rect(x, y, w, h, CAP_INSET)}" text={quoteattr(legend)} font="{font}" '
                         f'textcolor="{TEXT}" disabledtextcolor="{SECONDARY}" bkcolor="{RAISED}" '
                         f'hotbkcolor="{HOVER}" pushedbkcolor="{ACCENT_PRESSED}" borderround="4,4"/>')
        else:
            lines.append(f'    <DeviceKeyButton name="light_{position}" float="true" visible="false" '
                         'mouse="false"/>')
            lines.append(f'    <DeviceKeyButton name="key_{position}" float="true" visible="false"/>')
    lines += ["  </SelectPanel>", "</VerticalLayout>"]
    return lines


def place_positions():
    """The page positions with a key, each with its place: position -> (x, y, w, h, legend)."""
    codes = parse_codes()
    places = build_places()
    placed = {}
    for position, code in enumerate(codes):
        if code == EMPTY:
            continue
        assert code in places, f"position {position}: no place for code {code}"
        placed[position] = places[code]
    assert len(placed) == len(places), "a place no position uses"
    check_no_overlap(placed)
    return codes, placed


def generate():
    codes, placed = place_positions()

    width = max(x + w for x, _, w, _, _ in placed.values())
    height = max(y + h for _, y, _, h, _ in placed.values())
    panel_w, panel_h = px(width) + 2 * MARGIN, px(height) + 2 * MARGIN
    page_w = 2 * PAGE_INSET + TAB_WIDTH + TAB_GAP + panel_w
    assert page_w <= WINDOW_WIDTH, f"the tabs and the keyboard ({page_w} px) do not fit the window"

    # device_function_switch: 0 keys and lights, 1 macros, 2 cursor, 3 system. Item 0 is the
    # picture over device_key_function_switch: 0 lighting, 1 key assignment (each a layout of its
    # own, which the window builds for the tag), 2 the key cursor panel's place.
    page_h = 2 * PAGE_INSET + STORE_HEIGHT + TAB_GAP + panel_h
    set_h = PAGE_HEIGHT - page_h - TAB_GAP
    assert set_h >= KEY_SET_MIN_HEIGHT, f"the key panel gets {set_h} px under the keyboard"
    switch = ['<TabLayout name="device_function_switch">',
              f'  <VerticalLayout name="keyboard_key_light_area" childpadding="{TAB_GAP}">']
    switch += ["    " + l for l in key_picture(codes, placed, panel_w, panel_h)]
    switch += ['    <TabLayout name="device_key_function_switch">',
               '      <VerticalLayout name="keyboard_key_light_set_area">',
               '        <LightSetControlUI/>',
               '      </VerticalLayout>',
               '      <VerticalLayout name="keyboard_key_set_area">',
               '        <KeySetControlUI/>',
               '      </VerticalLayout>',
               '      <VerticalLayout name="keyboard_key_cursor_area"/>',
               "    </TabLayout>",
               "  </VerticalLayout>",
               # The macro panel is a layout of its own, which the window builds for this tag.
               '  <VerticalLayout name="keyboard_macro_area">',
               '    <MacroSetControlUI/>',
               '  </VerticalLayout>',
               '  <VerticalLayout name="keyboard_cursor_area"/>']
    switch += ["  " + l for l in system_panel()]
    switch += ["</TabLayout>"]


    # The profile store across the top, the tabs and the active panel under it.
    body = [f'<VerticalLayout childpadding="{TAB_GAP}">']
    body += ["  " + l for l in profile_store()]
    body += [f'  <HorizontalLayout childpadding="{TAB_GAP}">']
    body += ["    " + l for l in function_tabs() + switch]
    body += ["  </HorizontalLayout>", "</VerticalLayout>"]

    lines = [
        '<?xml version="1.0" encoding="utf-8"?>',
        "<!-- Generated by scripts/gen_keyboard_layout.py: change the script and run it again. -->",
        "<Window>",
        f'  <TarnwellKeyboardDevice name="keyboard_device_page" bkcolor="{WINDOW_BG}" '
        f'inset="{PAGE_INSET},{PAGE_INSET},{PAGE_INSET},{PAGE_INSET}" childpadding="{TAB_GAP}">',
    ]
    lines += ["    " + l for l in body]
    lines += ["  </TarnwellKeyboardDevice>", "</Window>", ""]
    return "\n".join(lines)


# ---- lighting effect tables ----
#
# Key order: the four national keys the keyboard's own order starts with, the function row from
# right to left, then the keys of the five rows below it column by column, down the first column,
# up the next and so on (a snake). A key's column is the whole key unit its left edge lies in,
# counted from the main block's left edge, so a wide key belongs where it starts. The macro keys,
# the two keys at the top right and the other national keys are not main keys.
#
# Twinkle pool: four navigation keys first, then the main block row by row, each row from right to
# left, then the rest of the navigation cluster and the number pad the same way.
#
# Rings: the main keys by their distance from the O key's centre (ties by angle): ring 0 is the O
# key, ring 1 its six nearest neighbours, ring 11 the three farthest keys (the right column of the
# number pad), and rings 2-10 share the keys in between in equal parts, nearest first. Inside a ring
# the keys follow each other counterclockwise from straight above the O key.
#
# Centres are in quarter key units; angles count 192 steps counterclockwise from the right.

ORDER_START = [83, 79, 80, 82]
POOL_START = [58, 37, 35, 56]
RING_CENTRE = 51
RINGS, RING_PLACES = 12, 12
NONE = 170
NATIONAL = (0x32, 0x64, 0x87, 0x89, 0x8A, 0x8B, 0x88, 0x90, 0x91, 0x85)


def centre(place):
    x, y, w, h, _ = place
    return x + w / 2, y + h / 2


def effect_keys(codes, placed):
    """The main keys: the function row and the five rows under it, without the macro column,
    the keys right of the navigation cluster on the function row and the national keys (but for
    the four the key order starts with)."""
    keys = []
    for position, (x, y, w, h, _) in placed.items():
        if x < MAIN_X or y >= EXTRA_Y or (y == FN_Y and x >= PAD_X):
            continue
        if codes[position][0] == 0x20 and codes[position][2] in NATIONAL and codes[position][1] == 0:
            continue
        keys.append(position)
    return keys


def key_order(codes, placed):
    keys = effect_keys(codes, placed)
    function_row = sorted((p for p in keys if placed[p][1] == FN_Y), key=lambda p: -placed[p][0])
    columns = {}
    for p in keys:
        if placed[p][1] != FN_Y:
            columns.setdefault(math.floor(placed[p][0] - MAIN_X), []).append(p)
    snake = []
    for i, column in enumerate(sorted(columns)):
        down = sorted(columns[column], key=lambda p: (placed[p][1], placed[p][0]))
        snake += down if i % 2 == 0 else down[::-1]
    order = ORDER_START + function_row + snake
    assert len(order) == len(set(order))
    assert order[:8] == [83, 79, 80, 82, 15, 14, 13, 12] and order[-1] != 0, order[:8]
    assert order[18:26] == [1, 0, 21, 42, 63, 84, 105, 106], order[18:26]
    return order


def twinkle_pool(order, placed):
    rest = [p for p in order if p not in ORDER_START and p not in POOL_START]

    def rows_right_to_left(keys):
        return sorted(keys, key=lambda p: (placed[p][1], -placed[p][0]))

    main = [p for p in rest if placed[p][0] < NAV_X]
    nav = [p for p in rest if NAV_X <= placed[p][0] < PAD_X]
    pad = [p for p in rest if placed[p][0] >= PAD_X]
    pool = POOL_START + rows_right_to_left(main) + rows_right_to_left(nav) + rows_right_to_left(pad)
    assert pool[:7] == [58, 37, 35, 56, 12, 11, 10], pool[:7]
    return pool


def angle_from(origin, point):
    """Counterclockwise angle (y grows downwards on the picture) in degrees, 0 to the right."""
    return math.degrees(math.atan2(origin[1] - point[1], point[0] - origin[0])) % 360


def rings(order, placed):
    origin = centre(placed[RING_CENTRE])

    def distance(p):
        cx, cy = centre(placed[p])
        return math.hypot(cx - origin[0], cy - origin[1])

    def from_above(p):
        return (angle_from(origin, centre(placed[p])) - 90) % 360

    others = sorted((p for p in order if p != RING_CENTRE), key=lambda p: (distance(p), from_above(p)))
    first, last, middle = others[:6], others[-3:], others[6:-3]
    share = math.ceil(len(middle) / (RINGS - 3))
    groups = [[RING_CENTRE], first] + [middle[i:i + share] for i in range(0, len(middle), share)]
    groups += [[]] * (RINGS - 1 - len(groups)) + [last]
    table = [sorted(g, key=from_above) for g in groups]
    assert len(table) == RINGS and all(len(g) <= RING_PLACES for g in table), [len(g) for g in table]
    assert table[1] == [30, 50, 71, 72, 52, 31], table[1]
    assert table[11] == [118, 119, 41], table[11]
    return table


def effect_tables():
    codes, placed = place_positions()
    order = key_order(codes, placed)
    pool = twinkle_pool(order, placed)
    ring_table = rings(order, placed)
    origin = centre(placed[RING_CENTRE])
    centres, angles = [], []
    for position in range(len(codes)):
        if position in placed:
            cx, cy = centre(placed[position])
            centres.append(f"{{{round(cx * 4)}, {round(cy * 4)}}}")
            angle = round(angle_from(origin, (cx, cy)) * 192 / 360) % 192
            angles.append(str(angle if position != RING_CENTRE else 0))
        else:
            centres.append("{255, 255}")
            angles.append("255")

    def wrap(items, indent="    "):
        lines, line = [], indent
        for item in items:
            piece = item + ", "
            if len(line) + len(piece) > 100:
                lines.append(line.rstrip())
                line = indent
            line += piece
        lines.append(line.rstrip())
        return lines

    out = ["// Generated by scripts/gen_keyboard_layout.py from the keyboard picture: change the",
           "// script and run it again. Included once, by KeyboardEffects.cpp.",
           f"constexpr std::array<std::uint8_t, {len(order)}> kKeyOrder = {{"]
    out += wrap(map(str, order)) + ["};", f"constexpr std::array<std::uint8_t, {len(pool)}> kTwinklePool = {{"]
    out += wrap(map(str, pool)) + ["};",
            f"constexpr std::array<std::array<std::uint8_t, {RING_PLACES}>, {RINGS}> kRings = {{{{"]
    for ring in ring_table:
        out.append("    {" + ", ".join(map(str, ring + [NONE] * (RING_PLACES - len(ring)))) + "},")
    out += ["}};",
            "// Centre of each position's key in quarter key units (x, y); 255 where the picture has",
            "// no key.",
            f"constexpr std::array<KeyPoint, {len(codes)}> kKeyCentre = {{{{"]
    out += wrap(centres) + ["}};",
            "// Angle of each key around the O key, 192 steps counterclockwise from the right.",
            f"constexpr std::array<std::uint8_t, {len(codes)}> kKeyAngle = {{"]
    out += wrap(angles) + ["};", ""]
    return "\n".join(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true", help="compare with the committed layout")
    parser.add_argument("--output", type=pathlib.Path, default=OUTPUT)
    parser.add_argument("--tables", type=pathlib.Path, default=EFFECT_TABLES)
    args = parser.parse_args()
    outputs = [(args.output, generate()), (args.tables, effect_tables())]
    if args.check:
        stale = False
        for path, text in outputs:
            current = path.read_text(encoding="utf-8") if path.exists() else None
            if current != text:
                print(f"{path} is out of date: run {pathlib.Path(__file__).name}", file=sys.stderr)
                stale = True
        return 1 if stale else 0
    for path, text in outputs:
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text, encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
