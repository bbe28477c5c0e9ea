"""The demo host application behind "fakehost.py --demo": screens as data,
the navigation that both session kinds share, and the 3270 and 5250
encoders and decoders of those screens. No sockets and no Telnet here;
fakehost.py negotiates, frames the records and drives a DemoSession.

A screen is a list of items on a 24 x 80 grid: Text (protected, optionally
intensified) and Input (unprotected, optionally non-display or numeric).
Every item takes one cell before it for its attribute; an input field also
ends with an attribute cell after it, so items need a gap between them.
"""

import dataclasses
from typing import Dict, List, Optional, Tuple, Union

ROWS = 24
COLUMNS = 80
SYSTEM_NAME = "DEMO"
PASSWORD = "demo"   # compared without case: 5250 sign-on fields are upper-case only
PAGE_SIZE = 10      # records per page of the data screen


# ------------------------------------------------------------------ screens

@dataclasses.dataclass(frozen=True)
class Text:
    row: int
    col: int
    text: str
    bright: bool = False


@dataclasses.dataclass(frozen=True)
class Input:
    name: str
    row: int
    col: int
    length: int
    value: str = ""
    hidden: bool = False   # non-display: what is typed is not shown
    numeric: bool = False
    bright: bool = False


Item = Union[Text, Input]


@dataclasses.dataclass
class Screen:
    name: str
    items: List[Item]
    cursor: Optional[str] = None  # input that gets the cursor; default the first

    def inputs(self) -> List[Input]:
        return [item for item in self.items if isinstance(item, Input)]

    def input_at(self, row: int, col: int) -> Optional[Input]:
        """The input whose first data cell is (row, col), 0-based."""
        for item in self.inputs():
            if (item.row, item.col) == (row, col):
                return item
        return None

    def cursor_cell(self) -> Tuple[int, int]:
        fields = self.inputs()
        for item in fields:
            if item.name == self.cursor:
                return item.row, item.col
        return (fields[0].row, fields[0].col) if fields else (0, 0)

    def ordered(self) -> List[Item]:
        return sorted(self.items, key=lambda item: (item.row, item.col))


def item_length(item: Item) -> int:
    return item.length if isinstance(item, Input) else len(item.text)


def check_layout(screen: Screen) -> None:
    """Raises ValueError when items overlap or leave the grid; a screen
    definition error, found the first time the screen is built."""
    used = set()
    for item in screen.items:
        length = item_length(item)
        text = item.value if isinstance(item, Input) else item.text
        if not text.isascii() or len(text) > length:
            raise ValueError(f"{screen.name}: bad text {text!r}")
        # The attribute before the item and, for inputs, the one after it.
        last = item.col + length + (1 if isinstance(item, Input) else 0)
        if not (0 <= item.row < ROWS and 1 <= item.col and last <= COLUMNS):
            raise ValueError(f"{screen.name}: {item} leaves the screen")
        cells = {(item.row, col) for col in range(item.col - 1, last)}
        if cells & used:
            raise ValueError(f"{screen.name}: {item} overlaps another item")
        used |= cells


def screen_rows(screen: Screen) -> List[str]:
    """The screen as a person sees it: attribute cells and hidden fields blank."""
    grid = [[" "] * COLUMNS for _ in range(ROWS)]
    for item in screen.items:
        text = item.text if isinstance(item, Text) else ("" if item.hidden else item.value)
        for i, char in enumerate(text):
            grid[item.row][item.col + i] = char
    return ["".join(row) for row in grid]


def make_screen(name: str, items: List[Item], cursor: Optional[str] = None) -> Screen:
    screen = Screen(name, items, cursor)
    check_layout(screen)
    return screen


def header(title: str, user: str) -> List[Item]:
    items: List[Item] = [Text(0, 1, SYSTEM_NAME), Text(0, (COLUMNS - len(title)) // 2, title, bright=True)]
    if user:
        items += [Text(0, 62, "User:"), Text(0, 68, user[:10])]
    return items


def footer(keys: str, message: str) -> List[Item]:
    items: List[Item] = [Text(23, 1, keys)]
    if message:
        items.append(Text(22, 1, message[:COLUMNS - 2], bright=True))
    return items


def signon_screen(terminal: str, user: str = "", message: str = "") -> Screen:
    items = header("Sign On", "") + [
        Text(2, 20, "System . . . . . :"), Text(2, 40, SYSTEM_NAME, bright=True),
        Text(3, 20, "Terminal . . . . :"), Text(3, 40, terminal[:10], bright=True),
        Text(6, 20, "User ID  . . . . :"), Input("user", 6, 40, 10, value=user[:10]),
        Text(7, 20, "Password . . . . :"), Input("password", 7, 40, 10, hidden=True),
        Text(10, 20, f"Sign on with any user ID and the password {PASSWORD}."),
    ] + footer("F3=Exit", message)
    return make_screen("signon", items, cursor="password" if user else "user")


def menu_screen(user: str, message: str = "") -> Screen:
    items = header("Main Menu", user) + [
        Text(2, 1, "Select one of the following:"),
        Text(4, 6, "1. Customer records"),
        Text(5, 6, "2. Sign off"),
        Text(20, 1, "Selection or command"),
        Text(21, 1, "===>"), Input("command", 21, 6, 72),
    ] + footer("F3=Sign off", message)
    return make_screen("menu", items)


@dataclasses.dataclass(frozen=True)
class Customer:
    number: int
    name: str
    city: str
    balance: str


CUSTOMERS = [Customer(10001 + i, name, city, balance) for i, (name, city, balance) in enumerate([
    ("Abbott, Grace", "Leeds", "1,250.00"), ("Baker, Tom", "Bristol", "310.75"),
    ("Castillo, Ana", "Valencia", "4,210.00"), ("Dubois, Marc", "Lyon", "0.00"),
    ("Eriksen, Lena", "Bergen", "988.40"), ("Fischer, Jan", "Bremen", "12,034.10"),
    ("Garcia, Luis", "Sevilla", "75.20"), ("Hansen, Ida", "Aarhus", "2,500.00"),
    ("Ito, Ken", "Osaka", "640.00"), ("Jensen, Mia", "Odense", "1,999.99"),
    ("Kowalski, Piotr", "Gdansk", "130.00"), ("Larsen, Eva", "Malmo", "7,420.55"),
    ("Moreau, Paul", "Nantes", "56.00"), ("Novak, Petra", "Brno", "3,300.00"),
    ("Olsen, Kari", "Tromso", "820.10"), ("Petrov, Ivan", "Varna", "15.00"),
    ("Quinn, Rose", "Galway", "4,000.00"), ("Rossi, Marco", "Torino", "275.30"),
    ("Schmidt, Anna", "Kassel", "9,150.00"), ("Tanaka, Yui", "Sendai", "430.00"),
    ("Urban, Nina", "Graz", "1,005.00"), ("Varga, Zoltan", "Pecs", "88.80"),
    ("Weber, Max", "Ulm", "2,760.00"), ("Xu, Li", "Suzhou", "512.00"),
    ("Young, Sam", "Perth", "3,141.59"),
])]


def customer_row(customer: Customer) -> str:
    return f"{customer.number}  {customer.name:<20}  {customer.city:<12}  {customer.balance:>10}"


def records_screen(user: str, top: int, message: str = "") -> Screen:
    shown = CUSTOMERS[top:top + PAGE_SIZE]
    items = header("Customer Records", user) + [
        Text(2, 1, "Position to name . ."), Input("position", 2, 23, 12),
        Text(4, 1, "Type option, press Enter."),
        Text(5, 3, "5=Display"),
        Text(7, 1, "Opt"), Text(7, 6, f"{'Number':<7}{'Name':<22}{'City':<14}{'Balance':>10}", bright=True),
    ]
    for i, customer in enumerate(shown):
        items += [Input(f"opt{i}", 8 + i, 2, 1, numeric=True), Text(8 + i, 6, customer_row(customer))]
    more = "More..." if top + PAGE_SIZE < len(CUSTOMERS) else "Bottom"
    items.append(Text(8 + PAGE_SIZE, 72, more))
    items += footer("F3=Back   F7=Backward   F8=Forward", message)
    return make_screen("records", items)


# ------------------------------------------------------- shared navigation

@dataclasses.dataclass
class UserInput:
    """One inbound record, whatever the session kind: the attention key by
    name ("ENTER", "CLEAR", "PF1" ... "PF24", "PA1" ... "PA3", "PAGEUP",
    "PAGEDOWN", "HELP", "PRINT") and the fields the terminal sent, by name."""
    aid: str
    fields: Dict[str, str]


def printable(text: str) -> str:
    """Terminal input made fit for a screen: what is not printable ASCII
    becomes "?", so no client byte ever reaches a data stream as an order."""
    return "".join(char if " " <= char <= "~" else "?" for char in text)


class DemoSession:
    """Which screen follows which key; one per connection."""

    def __init__(self, terminal: str):
        self.terminal = terminal
        self.user = ""
        self.top = 0
        self.screen = signon_screen(terminal)

    def sign_on(self, user: str, password: str) -> Screen:
        """The first screen for an automatic sign-on (5250 NEW-ENVIRON)."""
        return self._check_sign_on(printable(user), password)

    def handle(self, entered: UserInput) -> Optional[Screen]:
        """The next screen; None ends the session. Fields the terminal did not
        send keep the value the host wrote (only modified fields come back)."""
        values = {field.name: field.value for field in self.screen.inputs()}
        values.update({name: printable(text) for name, text in entered.fields.items() if name in values})
        if entered.aid == "CLEAR":
            return self._show(self.screen.name)
        handler = {"signon": self._on_signon, "menu": self._on_menu, "records": self._on_records}
        return handler[self.screen.name](entered.aid, values)

    def repaint(self) -> Screen:
        return self.screen

    def show(self, name: str, message: str = "") -> Screen:
        """Shows a screen of this session with a message (the host's own commands)."""
        return self._show(name, message)

    def _show(self, name: str, message: str = "") -> Screen:
        if name == "signon":
            self.screen = signon_screen(self.terminal, self.user, message)
        elif name == "menu":
            self.screen = menu_screen(self.user, message)
        else:
            self.screen = records_screen(self.user, self.top, message)
        return self.screen

    def _check_sign_on(self, user: str, password: str) -> Screen:
        user = user.strip().upper()[:10]
        self.user = user
        if not user:
            return self._show("signon", "Type your user ID.")
        if password.strip().lower() != PASSWORD:
            return self._show("signon", f"Password not correct for user {user}.")
        return self._show("menu", f"Signed on as {user}.")

    def _sign_off(self) -> Screen:
        self.user = ""
        return self._show("signon", "Signed off.")

    def _on_signon(self, aid: str, values: Dict[str, str]) -> Optional[Screen]:
        if aid == "PF3":
            return None
        if aid != "ENTER":
            return self._show("signon", f"{aid} is not active on this screen.")
        return self._check_sign_on(values["user"], values["password"])

    def _on_menu(self, aid: str, values: Dict[str, str]) -> Screen:
        if aid == "PF3":
            return self._sign_off()
        if aid != "ENTER":
            return self._show("menu", f"{aid} is not active on this screen.")
        choice = values["command"].strip()
        if choice == "1":
            self.top = 0
            return self._show("records")
        if choice == "2":
            return self._sign_off()
        if not choice:
            return self._show("menu", "Type an option number.")
        return self._show("menu", f"Option {choice} is not valid.")

    def _on_records(self, aid: str, values: Dict[str, str]) -> Screen:
        if aid == "PF3":
            return self._show("menu")
        if aid in ("PF7", "PAGEUP"):
            if self.top == 0:
                return self._show("records", "You are at the top of the list.")
            self.top = max(0, self.top - PAGE_SIZE)
            return self._show("records")
        if aid in ("PF8", "PAGEDOWN"):
            if self.top + PAGE_SIZE >= len(CUSTOMERS):
                return self._show("records", "You are at the bottom of the list.")
            self.top += PAGE_SIZE
            return self._show("records")
        if aid != "ENTER":
            return self._show("records", f"{aid} is not active on this screen.")
        return self._show("records", self._apply_records_input(values))

    def _apply_records_input(self, values: Dict[str, str]) -> str:
        """Acts on the first option typed, else on the position field; the message."""
        shown = CUSTOMERS[self.top:self.top + PAGE_SIZE]
        for i, customer in enumerate(shown):
            option = values.get(f"opt{i}", "").strip()
            if option == "5":
                return (f"Customer {customer.number}: {customer.name}, {customer.city}, "
                        f"balance {customer.balance}.")
            if option:
                return f"Option {option} is not valid."
        position = values["position"].strip()
        if position:
            at = next((i for i, c in enumerate(CUSTOMERS) if c.name.upper() >= position.upper()), None)
            if at is None:
                return f"No name at or after {position.upper()}."
            self.top = at
        return ""


# ---------------------------------------------------------------- 3270

# 3270 addresses and attribute bytes go out as 6-bit values, each turned
# into a printable EBCDIC byte by this table.
CODE_TABLE = bytes([
    0x40, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
    0x50, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F,
    0x60, 0x61, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,
    0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F,
])
assert len(CODE_TABLE) == 64

CMD_EW = 0xF5           # Erase/Write
WCC_RESTORE = 0x03      # keyboard restore + reset MDT (sent through CODE_TABLE)
ORDER_SBA = 0x11        # set buffer address
ORDER_SF = 0x1D         # start field
ORDER_IC = 0x13         # insert cursor
FA_PROTECTED = 0x20
FA_NUMERIC = 0x10
FA_INTENSIFIED = 0x08
FA_NONDISPLAY = 0x0C

AIDS_3270 = {0x7D: "ENTER", 0x6D: "CLEAR", 0x6C: "PA1", 0x6E: "PA2", 0x6B: "PA3"}
AIDS_3270.update({code: f"PF{i + 1}" for i, code in enumerate(
    [0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0x7A, 0x7B, 0x7C,
     0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0x4A, 0x4B, 0x4C])})
SHORT_READ_AIDS = {0x6D, 0x6C, 0x6E, 0x6B}  # send the AID alone


def ebcdic(text: str) -> bytes:
    return text.encode("cp037")


def from_ebcdic(data: bytes) -> str:
    return data.decode("cp037").replace("\0", "")


def address_3270(row: int, col: int) -> bytes:
    """12-bit coded buffer address (every 24 x 80 cell fits)."""
    address = (row * COLUMNS + col) % (ROWS * COLUMNS)
    return bytes([CODE_TABLE[address >> 6], CODE_TABLE[address & 0x3F]])


def decode_address_3270(first: int, second: int) -> int:
    if first & 0xC0 == 0:
        return (first & 0x3F) << 8 | second  # 14-bit binary
    return (first & 0x3F) << 6 | (second & 0x3F)


def field_attribute_3270(item: Item) -> int:
    if isinstance(item, Text):
        value = FA_PROTECTED | (FA_INTENSIFIED if item.bright else 0)
    else:
        value = (FA_NUMERIC if item.numeric else 0)
        value |= FA_NONDISPLAY if item.hidden else (FA_INTENSIFIED if item.bright else 0)
    return CODE_TABLE[value]


def encode_3270(screen: Screen) -> bytes:
    """Erase/Write of the whole screen: each item an SBA to its attribute
    cell, SF, its text; inputs end with an autoskip attribute."""
    out = bytearray([CMD_EW, CODE_TABLE[WCC_RESTORE]])
    for item in screen.ordered():
        out += bytes([ORDER_SBA]) + address_3270(item.row, item.col - 1)
        out += bytes([ORDER_SF, field_attribute_3270(item)])
        if isinstance(item, Text):
            out += ebcdic(item.text)
            continue
        if item.value and not item.hidden:
            out += ebcdic(item.value)
        out += bytes([ORDER_SBA]) + address_3270(item.row, item.col + item.length)
        out += bytes([ORDER_SF, CODE_TABLE[FA_PROTECTED | FA_NUMERIC]])
    row, col = screen.cursor_cell()
    out += bytes([ORDER_SBA]) + address_3270(row, col) + bytes([ORDER_IC])
    return bytes(out)


def decode_3270(data: bytes, screen: Screen) -> Optional[UserInput]:
    """A Read Modified reply (AID, cursor, SBA + field data); None when it
    is malformed. Data for an address that starts no input is ignored."""
    if not data or data[0] not in AIDS_3270:
        return None
    aid = AIDS_3270[data[0]]
    if data[0] in SHORT_READ_AIDS:
        return UserInput(aid, {}) if len(data) == 1 else None
    if len(data) < 3:
        return None
    fields: Dict[str, str] = {}
    at = 3
    while at < len(data):
        if data[at] != ORDER_SBA or at + 3 > len(data):
            return None
        address = decode_address_3270(data[at + 1], data[at + 2])
        end = data.find(bytes([ORDER_SBA]), at + 3)
        end = len(data) if end < 0 else end
        field = screen.input_at(*divmod(address, COLUMNS)) if address < ROWS * COLUMNS else None
        if field is not None:
            fields[field.name] = from_ebcdic(data[at + 3:end])[:field.length]
        at = end
    return UserInput(aid, fields)


# ---------------------------------------------------------------- 5250

RECORD_TYPE_GDS = 0x12A0
OPCODE_PUT_GET = 0x03
FLAG_ERR = 0x80         # negative response
FLAG_ATN = 0x40         # attention key
FLAG_SRQ = 0x04         # system request
ESC = 0x04
CMD_CLEAR_UNIT = 0x40
CMD_WTD = 0x11          # write to display
CMD_READ_MDT = 0x52     # read MDT fields
ORDER_SOH = 0x01        # start of header
ORDER_SBA_5250 = 0x11
ORDER_IC_5250 = 0x13
ORDER_SF_5250 = 0x1D
CC2_UNLOCK = 0x08       # unlock the keyboard at the end of the write
ATTR_NORMAL = 0x20
ATTR_BRIGHT = 0x22
ATTR_UNDERLINE = 0x24
ATTR_NONDISPLAY = 0x27
FFW_BASE = 0x40         # first FFW byte always has it
FFW_BYPASS = 0x20       # the field takes no input
FFW_NUMERIC_ONLY = 0x03
FFW_MONOCASE = 0x20     # second FFW byte: typed letters become upper case

AIDS_5250 = {0xF1: "ENTER", 0xBD: "CLEAR", 0xF3: "HELP", 0xF4: "PAGEUP", 0xF5: "PAGEDOWN", 0xF6: "PRINT",
             0x6C: "PA1", 0x6E: "PA2", 0x6B: "PA3"}
AIDS_5250.update({0x31 + i: f"PF{i + 1}" for i in range(12)})
AIDS_5250.update({0xB1 + i: f"PF{i + 13}" for i in range(12)})


def gds_record(opcode: int, data: bytes, flags: int = 0) -> bytes:
    """A 5250 record: the 10-byte header (length, type, reserved, variable
    header length 4, two flag bytes, opcode), then the data."""
    length = 10 + len(data)
    return length.to_bytes(2, "big") + RECORD_TYPE_GDS.to_bytes(2, "big") + bytes(
        [0, 0, 4, flags, 0, opcode]) + data


def display_attribute_5250(item: Item) -> int:
    if isinstance(item, Text):
        return ATTR_BRIGHT if item.bright else ATTR_NORMAL
    if item.hidden:
        return ATTR_NONDISPLAY
    return ATTR_UNDERLINE | (ATTR_BRIGHT if item.bright else 0)


def encode_5250(screen: Screen) -> bytes:
    """Clear Unit, Write To Display (Start of Header, then per item an SBA to
    its attribute cell and either the attribute and text or a Start of
    Field), Insert Cursor, Read MDT Fields: one put/get record."""
    out = bytearray([ESC, CMD_CLEAR_UNIT, ESC, CMD_WTD, 0x00, CC2_UNLOCK])
    out += bytes([ORDER_SOH, 7, 0, 0, 0, 0, 0, 0, 0])  # no resequencing, default error row, all keys send data
    for item in screen.ordered():
        out += bytes([ORDER_SBA_5250, item.row + 1, item.col])  # 1-based; the attribute cell
        if isinstance(item, Text):
            out += bytes([display_attribute_5250(item)]) + ebcdic(item.text)
            continue
        ffw = FFW_BASE | (FFW_NUMERIC_ONLY if item.numeric else 0)
        out += bytes([ORDER_SF_5250, ffw, FFW_MONOCASE, display_attribute_5250(item)])
        out += item.length.to_bytes(2, "big")
        if item.value and not item.hidden:
            out += ebcdic(item.value)
        out += bytes([ORDER_SBA_5250, item.row + 1, item.col + item.length + 1, ATTR_NORMAL])
    row, col = screen.cursor_cell()
    out += bytes([ORDER_IC_5250, row + 1, col + 1])
    out += bytes([ESC, CMD_READ_MDT, 0x00, 0x00])
    return gds_record(OPCODE_PUT_GET, bytes(out))


@dataclasses.dataclass
class Record5250:
    flags: int
    opcode: int
    data: bytes


def split_record_5250(record: bytes) -> Optional[Record5250]:
    """Header checks of an inbound record; None when it is malformed."""
    if len(record) < 10 or int.from_bytes(record[2:4], "big") != RECORD_TYPE_GDS:
        return None
    length = int.from_bytes(record[0:2], "big")
    start = 6 + record[6]
    if length != len(record) or record[6] < 4 or start > length:
        return None
    return Record5250(record[7], record[9], record[start:])


def decode_5250(data: bytes, screen: Screen) -> Optional[UserInput]:
    """The data of an input record (cursor row and column, AID, then SBA row
    column + field data); None when it is malformed."""
    if len(data) < 3 or data[2] not in AIDS_5250:
        return None
    fields: Dict[str, str] = {}
    at = 3
    while at < len(data):
        if data[at] != ORDER_SBA_5250 or at + 3 > len(data):
            return None
        row, col = data[at + 1], data[at + 2]
        end = data.find(bytes([ORDER_SBA_5250]), at + 3)
        end = len(data) if end < 0 else end
        field = screen.input_at(row - 1, col - 1) if row >= 1 and col >= 1 else None
        if field is not None:
            fields[field.name] = from_ebcdic(data[at + 3:end])[:field.length]
        at = end
    return UserInput(AIDS_5250[data[2]], fields)
