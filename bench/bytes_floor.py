#!/usr/bin/env python3
"""A floor under the terminal bytes of a frames file (accessgate-sim --frames): no
presenter can draw those frames on an xterm-256color terminal in fewer bytes.

For each frame after the first, against the frame before it:
- the cells to write: those that look different (a blank shows only its background),
  after the best of no scroll, a scroll of
  rows 1 to 24 by 1 to 23 rows (which brings in blank rows) or an erase of the whole
  screen, each charged its own sequence's bytes (the scroll region set and reset and
  an `indn`: 18 bytes and the count's digits; the erase 7 bytes);
- each maximal run of them costs at least its glyphs (UTF-8 bytes; a full block goes
  out as a blank in its colour, 1 byte), or, where the run is all blanks of one colour,
  an erase of it (`el` to the row's end 3 bytes, else `ech` 4 or 5), or, a run of one
  7-bit character, that character and a `rep` (4 or 5 bytes);
- and the cursor must get to each run: at least 1 byte (the shortest move any terminal
  has: a line feed, a backspace, a carriage return or a tab).
Colour changes are left out (they cost bytes only where the pen must change, which is
rare in these frames), so the floor is lower still than what is reachable.

usage: bytes_floor.py FRAMES_FILE    prints: floor BYTES frames N runs N glyph_bytes N
"""
import sys

BLANK_CODES = {0x00, 0x20, 0xFF, 0xDB}


def look(cell):
    """What a cell shows: a blank (and a full block, sent as a blank in its colour)
    shows only its background."""
    code, attribute = int(cell[:2], 16), int(cell[2:], 16)
    if code in (0x00, 0x20, 0xFF):
        return "20%X" % ((attribute >> 4) & 0x7)
    if code == 0xDB and attribute & 0x80 == 0:
        return "20%X" % (attribute & 0x0F)
    return cell


def read_frames(path):
    lines = open(path).read().split("\n")
    frames = []
    i = 0
    while i < len(lines):
        if lines[i].startswith("frame"):
            rows = lines[i + 1 : i + 26]
            frames.append([[look(r[j : j + 4]) for j in range(0, 320, 4)] for r in rows])
            i += 26
        else:
            i += 1
    return frames


def glyph_bytes(cell):
    code = int(cell[:2], 16)
    if code in BLANK_CODES:
        return 1
    if code < 0x20:
        return 3  # the control codes' symbols are above U+2000
    return len(bytes([code]).decode("cp437").encode("utf-8"))


def digits(n):
    return len(str(n))


def run_bytes(cells, reaches_row_end):
    glyphs = sum(glyph_bytes(c) for c in cells)
    n = len(cells)
    if all(c[:2] == "20" for c in cells) and len(set(cells)) == 1:
        return min(glyphs, 3 if reaches_row_end else 3 + digits(n)), glyphs
    if n >= 2 and len(set(cells)) == 1 and glyph_bytes(cells[0]) == 1:
        return min(glyphs, 1 + 3 + digits(n - 1)), glyphs
    return glyphs, glyphs


def frame_floor(before, after):
    # A scroll or an erase leaves blanks of the background chosen for it (back-colour
    # erase): that of most of the frame's blanks.
    blanks = [c for row in after for c in row if c[:2] == "20"]
    blank_row = [max(set(blanks), key=blanks.count) if blanks else "200"] * 80
    options = [(0, before)]
    for k in range(1, 24):
        options.append((18 + digits(k), before[k:24] + [blank_row] * k + [before[24]]))
    options.append((7, [blank_row] * 25))
    best = None
    for overhead, shown in options:
        total, glyphs, runs = overhead, 0, 0
        for r in range(25):
            c = 0
            while c < 80:
                if shown[r][c] == after[r][c]:
                    c += 1
                    continue
                start = c
                while c < 80 and shown[r][c] != after[r][c]:
                    c += 1
                cost, g = run_bytes(after[r][start:c], c == 80)
                total += cost + 1
                glyphs += g
                runs += 1
        if best is None or total < best[0]:
            best = (total, runs, glyphs)
    return best


def main():
    frames = read_frames(sys.argv[1])
    floor = runs = glyphs = 0
    for before, after in zip(frames, frames[1:]):
        if before != after:
            f, r, g = frame_floor(before, after)
            floor += f
            runs += r
            glyphs += g
    print(f"floor {floor} frames {len(frames)} runs {runs} glyph_bytes {glyphs}")


if __name__ == "__main__":
    main()
