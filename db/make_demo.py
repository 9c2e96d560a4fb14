#!/usr/bin/env python3
"""Writes db/demo.sql (the demo exam) and the shared bitmap fixtures under tests/fixtures/.

Run from anywhere: python3 db/make_demo.py
Bitmaps are drawn here, pixel by pixel, so the output is the same on every run.
"""
import math
import os
import struct
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# --- Windows bitmaps ------------------------------------------------------------------------


def bmp24(width, height, pixel):
    """A bottom-up 24-bit BMP; pixel(x, y) gives (r, g, b) with y = 0 at the top."""
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        row += b"\0" * (stride - len(row))
        rows.append(bytes(row))
    return _bmp_file(width, height, 24, b"", b"".join(rows))


def bmp8(width, height, palette, index):
    """A bottom-up 8-bit BMP; palette is a list of (r, g, b), index(x, y) a palette entry."""
    stride = (width + 3) & ~3
    rows = []
    for y in range(height - 1, -1, -1):
        row = bytes(index(x, y) for x in range(width))
        rows.append(row + b"\0" * (stride - width))
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    return _bmp_file(width, height, 8, table, b"".join(rows), colours=len(palette))


def _bmp_file(width, height, bits, table, pixels, colours=0):
    offset = 14 + 40 + len(table)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(pixels), 3780, 3780,
                       colours, 0)
    head = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    return head + info + table + pixels


def with_header(data, count=None):
    """The optional 8-byte header in front of a bitmap: 1, 256, count of the bytes after it."""
    return struct.pack("<HHI", 1, 256, len(data) if count is None else count) + data


def png(width, height, pixel):
    """A plain 8-bit RGB PNG."""
    raw = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width))
                   for y in range(height))

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


# --- Drawings for the questions ---------------------------------------------------------------

W, H = 157, 135
PALETTE = [(255, 255, 255), (0, 0, 0), (200, 30, 30), (30, 90, 200), (40, 160, 60),
           (240, 200, 20), (150, 150, 150)]
WHITE, BLACK, RED, BLUE, GREEN, YELLOW, GREY = range(7)


def _inside_polygon(px, py, points):
    inside = False
    for i, (x1, y1) in enumerate(points):
        x2, y2 = points[(i + 1) % len(points)]
        if (y1 > py) != (y2 > py) and px < (x2 - x1) * (py - y1) / (y2 - y1) + x1:
            inside = not inside
    return inside


def _regular(n, cx, cy, r, turn=-math.pi / 2):
    return [(cx + r * math.cos(turn + 2 * math.pi * k / n), cy + r * math.sin(turn + 2 * math.pi * k / n))
            for k in range(n)]


def _distance_to_segment(px, py, a, b):
    (x1, y1), (x2, y2) = a, b
    dx, dy = x2 - x1, y2 - y1
    t = max(0.0, min(1.0, ((px - x1) * dx + (py - y1) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (x1 + t * dx), py - (y1 + t * dy))


def filled(points, fill):
    """An 8-bit drawing: a filled polygon with a black outline on a grey grid."""

    def index(x, y):
        cx, cy = x + 0.5, y + 0.5
        edge = min(_distance_to_segment(cx, cy, points[i], points[(i + 1) % len(points)])
                   for i in range(len(points)))
        if edge <= 1.5:
            return BLACK
        if _inside_polygon(cx, cy, points):
            return fill
        return GREY if (x % 20 == 0 or y % 20 == 0) else WHITE

    return bmp8(W, H, PALETTE, index)


def circle(fill):
    def index(x, y):
        d = math.hypot(x + 0.5 - W / 2, y + 0.5 - H / 2)
        if d <= 52:
            return fill
        if d <= 55:
            return BLACK
        return GREY if (x % 20 == 0 or y % 20 == 0) else WHITE

    return bmp8(W, H, PALETTE, index)


def shapes24(width, height):
    """A 24-bit drawing of three figures, one above the other: square, triangle, circle."""
    band = height / 3
    size = min(width, band) * 0.8
    left = (width - size) / 2
    square = [(left, band * 0.1), (left + size, band * 0.1), (left + size, band * 0.1 + size),
              (left, band * 0.1 + size)]
    triangle = _regular(3, width / 2, band * 1.5 + size * 0.1, size * 0.55)

    def pixel(x, y):
        cx, cy = x + 0.5, y + 0.5
        if _inside_polygon(cx, cy, square):
            return (30, 90, 200)
        if _inside_polygon(cx, cy, triangle):
            return (200, 30, 30)
        if math.hypot(cx - width / 2, cy - band * 2.5) <= size / 2:
            return (40, 160, 60)
        return (255, 250, 235)

    return bmp24(width, height, pixel)


# --- Rich text -------------------------------------------------------------------------------

RICHEDIT = (r"{\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0\fnil\fcharset0 MS Sans Serif;}}"
            r"\viewkind4\uc1\pard\lang2058\f0\fs16 ")
WORDPAD = (r"{\rtf1\ansi\ansicpg1252\deff0\deflang2058{\fonttbl{\f0\fswiss\fcharset0 Arial;}"
           r"{\f1\froman\fcharset0 Times New Roman;}}"
           r"{\colortbl ;\red0\green0\blue255;\red192\green0\blue0;\red0\green128\blue0;}"
           r"\viewkind4\uc1\pard\f0\fs20 ")


def richedit(body):
    return RICHEDIT + body + r"\par" + "\n}"


def wordpad(body):
    return WORDPAD + body + r"\par" + "\n}"


INSTRUCTIONS = [
    (1, wordpad(r"\b\fs24 Instrucciones generales\b0\fs20\par\par "
                r"Lee con atenci\'f3n cada pregunta y elige \i una sola\i0  respuesta.\par "
                r"Escribe la letra de tu respuesta (\b A\b0 , \b B\b0 , \b C\b0  o \b D\b0 ) "
                r"en el recuadro \cf1\b Respuesta\cf0\b0 .\par "
                r"\cf2 No cierres la ventana hasta terminar el examen.\cf0"), None),
    (2, wordpad(r"\b Geometr\'eda\b0\par "
                r"Observa las figuras de la derecha: un \cf1 cuadrado\cf0 , un "
                r"\cf2 tri\'e1ngulo\cf0  y un \cf3 c\'edrculo\cf0 .\par "
                r"Contesta las preguntas siguientes sobre ellas."), "shapes"),
]

# (number, instruction, text, image, correct key, options A..D)
QUESTIONS = [
    (1, 1, richedit(r"\b\'bfCu\'e1nto es 7 \'d7 8?\b0"), None, "B",
     ["54", "56", "64", "48"]),
    (2, 1, richedit(r"\'bfCu\'e1l es el plural de \i l\'e1piz\i0 ?"), None, "C",
     ["L\u00e1pizes", "Lapices", "L\u00e1pices", "L\u00e1piz"]),
    (3, 1, richedit(r"\'bfC\'f3mo se llama la figura que tiene \b tres\b0  lados?"), "triangle",
     "B", ["Cuadrado", "Tri\u00e1ngulo", "C\u00edrculo", "Hex\u00e1gono"]),
    (4, 1, "\u00bfCu\u00e1ntos d\u00edas tiene una semana?", None, "C",
     ["Cinco", "Seis", "Siete", "Ocho"]),
    (5, 2, wordpad(r"\'bfDe qu\'e9 color es el \b c\'edrculo\b0 ?"), None, "D",
     ["Azul", "Rojo", "Amarillo", "Verde"]),
    (6, 2, wordpad(r"\'bfCu\'e1ntos lados tiene la figura de la pregunta?"), "hexagon", "A",
     ["Seis", "Cinco", "Ocho", "Cuatro"]),
    (7, 2, wordpad(r"Un cuadrado mide \cf2\b 5 cm\cf0\b0  por lado. \'bfCu\'e1l es su per\'edmetro?"),
     "square", "D", ["10 cm", "15 cm", "25 cm", "20 cm"]),
    (8, 2, wordpad(r"La figura es un c\'edrculo. \'bfC\'f3mo se llama la distancia del centro "
                   r"al borde?"), "circle_header", "A",
     ["Radio", "Di\u00e1metro", "Cuerda", "Tangente"]),
    (9, None, richedit(r"Pregunta sin instrucciones:\par \'bfCu\'e1l es el resultado de "
                       r"\b 100 \'f7 4\b0 ?"), None, "B", ["20", "25", "40", "24"]),
    (10, 7, richedit(r"\'bfQu\'e9 \'f3rgano bombea la sangre en el cuerpo humano?"), None, "A",
     ["El coraz\u00f3n", "El pulm\u00f3n", "El h\u00edgado", "El ri\u00f1\u00f3n"]),
    (11, 1, richedit(r"\'bfEn qu\'e9 a\'f1o lleg\'f3 el ser humano a la Luna?"), None, "C",
     ["1959", "1965", "1969", "1975"]),
    (12, 1, richedit(r"\ul Cuesti\'f3n final:\ulnone  \'bfcu\'e1l es el n\'famero primo?"), None,
     "D", ["21", "27", "33", "31"]),
]

STUDENTS = [
    (1, "GARCÍA", "LÓPEZ", "MARÍA JOSÉ"),
    (2, "MUÑOZ", "PEÑA", "JUAN CARLOS"),
    (3, "GÓMEZ", "HERNÁNDEZ", "ANA SOFÍA"),
    (100, "MARTÍNEZ", "RAMÍREZ", "LUIS ÁNGEL"),
    (12345, "RODRÍGUEZ", "NÚÑEZ", "JOSÉ MARÍA"),
    (7, "PÉREZ", "SÁNCHEZ", "LUCÍA"),
    (15, "FERNÁNDEZ", "GUTIÉRREZ", "RAÚL"),
    (23, "GONZÁLEZ", "CASTAÑEDA", "INÉS"),
    (42, "DÍAZ", "ORDÓÑEZ", "MARTÍN"),
    (57, "JIMÉNEZ", "IBÁÑEZ", "VERÓNICA"),
    (88, "RUIZ", "MUÑIZ", "ANDRÉS"),
    (250, "ÁLVAREZ", "BRISEÑO", "JESÚS"),
    (311, "ROMERO", "ZÚÑIGA", "MÓNICA"),
    (404, "NAVARRO", "MONTAÑO", "JOAQUÍN"),
    (512, "TORRES", "ACUÑA", "BEATRIZ"),
    (777, "DOMÍNGUEZ", "PEÑALOZA", "ÓSCAR"),
    (1024, "VÁZQUEZ", "SALDAÑA", "ROCÍO"),
    (1500, "RAMOS", "TREVIÑO", "HÉCTOR"),
    (2048, "GIL", "ESPAÑA", "NOÉ"),
    (3141, "SERRANO", "LÓPEZ", "ADRIÁN"),
    (4096, "MOLINA", "GARCÍA", "SOFÍA"),
    (5000, "MORALES", "YÁÑEZ", "CÉSAR"),
    (8191, "ORTEGA", "MUÑOZ", "ELENA"),
    (9999, "DELGADO", "GÓMEZ", "IVÁN"),
    (16384, "CASTRO", "PEÑA", "JULIÁN"),
    (20000, "ORTIZ", "MARTÍNEZ", "ÁNGELA"),
    (25000, "RUBIO", "NÚÑEZ", "SIMÓN"),
    (30000, "MARÍN", "CANTÚ", "DAMIÁN"),
    (32766, "SANZ", "DUEÑAS", "PATRICIA"),
    (32767, "IGLESIAS", "MUÑOZ", None),
]


def sql_text(value):
    return "NULL" if value is None else "'" + value.replace("'", "''") + "'"


def sql_blob(data):
    return "x'" + data.hex().upper() + "'"


def images():
    return {
        "triangle": filled(_regular(3, W / 2, H / 2 + 12, 62), RED),
        "hexagon": filled(_regular(6, W / 2, H / 2, 58, 0), YELLOW),
        "square": filled([(33, 22), (123, 22), (123, 112), (33, 112)], BLUE),
        "circle_header": with_header(circle(GREEN)),
        "shapes": shapes24(70, 105),
    }


def demo_sql():
    pics = images()
    out = ["/* The demo exam: students, two shared instruction blocks, twelve questions with their",
           "   options. Written by db/make_demo.py; run by isql-fb after db/schema.sql. */", ""]
    for nficha, paterno, materno, nombre in STUDENTS:
        out.append("INSERT INTO alumnos (Nficha, Apaterno, Amaterno, Nombre) VALUES (%d, %s, %s, %s);"
                   % (nficha, sql_text(paterno), sql_text(materno), sql_text(nombre)))
    out.append("")
    # One statement per image keeps every statement well under the server's 64 KB limit.
    for number, text, image in INSTRUCTIONS:
        out.append("INSERT INTO Instrucciones (Instruccion, Texto) VALUES (%d, %s);"
                   % (number, sql_text(text)))
        if image:
            out.append("UPDATE Instrucciones SET Imagen = %s WHERE Instruccion = %d;"
                       % (sql_blob(pics[image]), number))
    out.append("")
    for number, instruccion, text, image, key, options in QUESTIONS:
        out.append("INSERT INTO Preguntas (NoPreg, Instruccion, Pregunta, Respuesta) "
                   "VALUES (%d, %s, %s, '%s');"
                   % (number, "NULL" if instruccion is None else instruccion, sql_text(text), key))
        if image:
            out.append("UPDATE Preguntas SET Imagen = %s WHERE NoPreg = %d;"
                       % (sql_blob(pics[image]), number))
        for letter, option in zip("ABCD", options):
            out.append("INSERT INTO OPCIONES (NOPREG, NOOPCION, TEXTO) VALUES (%d, '%s', %s);"
                       % (number, letter, sql_text(option)))
    out += ["", "COMMIT;", ""]
    return "\n".join(out)


def fixtures():
    def small(x, y):
        return [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255)][x] if y == 0 else \
            [(0, 0, 0), (128, 128, 128), (255, 255, 0), (0, 255, 255)][x] if y == 1 else \
            (x * 60, 0, 255 - x * 60)

    bitmap = bmp24(4, 3, small)
    return {
        "small.bmp": bitmap,
        "small_header.bmp": with_header(bitmap),
        "bad_header.bmp": with_header(bitmap, len(bitmap) + 1),
        "image.png": png(4, 3, small),
        "garbage.bin": bytes((i * 37 + 11) % 256 for i in range(64)),
    }


def main():
    with open(os.path.join(ROOT, "db", "demo.sql"), "w", encoding="utf-8", newline="\n") as f:
        f.write(demo_sql())
    folder = os.path.join(ROOT, "tests", "fixtures")
    os.makedirs(folder, exist_ok=True)
    for name, data in fixtures().items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
