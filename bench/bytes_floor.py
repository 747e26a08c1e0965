#!/usr/bin/env python3
"""A floor under the terminal bytes of a frames file (accessgate-sim --frames): no
presenter can draw those frames on an xterm-256color terminal of 80 x 25 (xterm, or tmux
with that terminal type) in fewer bytes, in whatever order it writes the changed cells.

For each frame after the first, against the frame before it:

- The cells to write: those that look different (a blank shows only its background; a
  full block may go out as a blank in its colour), after the best of no scroll, an erase
  of the display (`\\e[2J`, 4 bytes, the cursor left where it was) in any colour of the
  frame's blanks, or a scroll up or down by k of rows 1 to 24 (`\\e[;24r`, `\\e[S` or
  `\\e[kS`, `\\e[T` or `\\e[kT`, `\\e[r`: 12 bytes and the count's digits) or of the whole
  screen (`\\e[S`...: 3 bytes and the digits), the rows brought in blank.
- Each maximal run of them on a row costs at least its glyphs (UTF-8 bytes), or, where
  the run is all blanks of one colour, an erase of it (`el` 3 bytes where the row is that
  blank from the run to its end, else `ech` 4 or 5), or, a run of one 7-bit character,
  that character and a `rep` (4 or 5 bytes).
- The cursor must get to each run's first cell; the bytes that take it there are at
  least the cheapest path from where it was (below). Order the cells' last writes in
  time and cut them into segments, each a stretch written one cell after another (an
  erase is a segment that leaves the cursor where it began). Each segment is reached
  from the end of the segment before it, or, the first, from where the frame began;
  so the moves cost at least an assignment of the segments' starts to distinct ends
  (or the beginning), each pair at its cheapest path. A run written in pieces adds a
  start and an end at the same cell z: the start is reached from some end q, the end
  goes on to some start t, and the cheapest path from q to t is no longer than through
  z, so pieces never lower the assignment, and the runs' starts matched to the runs'
  ends are a floor (solved exactly, by the Hungarian method; for a frame of very many
  runs each run's cheapest end alone, which is lower still). A run's own end comes
  before its start only if it was written in pieces: after its glyphs, or, for an
  erase, where the later piece began. Where the frame shows the cursor, the cursor
  must end there, which is one more start to match. A scroll may come anywhere in the
  frame, so after one each move is charged 1 byte only.
- Where a frame begins: at the cursor the frame before showed, or, where that one hid
  it, the end of any of its runs (the top left after its scroll).
- Colour changes only where provably needed: the glyph cells written need as many
  pens (foreground, background, blink) as there are such triples among them (blocks
  and shades left out: another block with the colours swapped draws the same), a change
  of pen is at least 3 bytes (`\\e[m`), and the first pen may be left from the frame
  before. A frame that shows or hides the cursor where the one before did not costs
  the 6 bytes of `\\e[?25h` or `\\e[?25l`.

The cheapest path between two cursor positions is exact over every move xterm and tmux
accept for this terminal type, each at its byte length with parameters left out where
the default is meant: CUP and HVP (`\\e[H`, `\\e[R;CH`, `\\e[RH`, `\\e[;CH`), HPA and
CHA, VPA, CUF, CUB, CUU, CUD, HPR, VPR (`\\e[C` for one, `\\e[NC` for more), CNL and CPL
(to the first column of a row below or above), LF (also VT, FF and IND), RI (`\\eM`, up a
row), CR, BS, HT and CHT to the default tab stops (every 8 columns, as `it#8` says; past
the last, the last column) and CBT back to them; and a printed character, which moves a
cell right, or from the last column to the first of the next row, for at least 1 byte
(written through cells, whatever it writes). Moves along a row and moves up or down a
column commute and do not depend on the other coordinate, so a path is a row part
plus a column part, unless its last move to a row's start is CNL or CPL, or its last
absolute move is CUP; those are folded in, and then the wraps of printed characters.
`--check-moves` compares that with a plain Dijkstra over the 2,000 positions and every
move one by one, from a sample of starting places.

Not in the floor: moves through state a presenter sets up first (a saved cursor, which
returns only to one place the cursor already was; tab stops other than every 8
columns; scroll margins or origin mode used for moves), rectangle copies, and 8-bit
controls (in UTF-8 they take two bytes, no fewer than ESC and the next).

usage: bytes_floor.py FRAMES_FILE [--csv FILE]    (FILE: each frame's floor)
       bytes_floor.py --check-moves
prints: floor BYTES frames N runs N glyph_bytes N move_bytes N pen_bytes N
"""
import sys

ROWS, COLUMNS = 25, 80
BLANK_CODES = {0x00, 0x20, 0xFF, 0xDB}
# Blocks and shades: an inverted glyph of another could draw them with the pen swapped.
BLOCK_CODES = {0xB0, 0xB1, 0xB2, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF}
INF = 1 << 30
TAB_STOPS = list(range(1, COLUMNS + 1, 8))  # 1, 9, 17, ..., 73
# Assignments up to this many runs; above it each run's cheapest end alone.
MATCH_LIMIT = 60


def digits(n):
    return len(str(n))


def counted(n):
    """`\\e[NC` and its kind: `\\e[C` for one."""
    return 3 if n == 1 else 3 + digits(n)


def floyd(w):
    n = len(w)
    for k in range(n):
        wk = w[k]
        for i in range(n):
            wi = w[i]
            base = wi[k]
            if base >= INF:
                continue
            for j in range(n):
                if base + wk[j] < wi[j]:
                    wi[j] = base + wk[j]
    return w


def row_moves():
    """R[a][b]: rows a to b, the column kept (0-based indices)."""
    w = [[INF] * ROWS for _ in range(ROWS)]
    for a in range(ROWS):
        for b in range(ROWS):
            if a == b:
                w[a][b] = 0
                continue
            cost = min(counted(abs(b - a)), 3 if b == 0 else 3 + digits(b + 1))  # CUD/CUU, VPA
            if b == a + 1:
                cost = min(cost, 1)  # LF (not from the last row, where it scrolls)
            if b == a - 1:
                cost = min(cost, 2)  # RI (not from the first row)
            w[a][b] = cost
    return floyd(w)


def column_moves():
    """C[a][b]: columns a to b on a row (0-based)."""
    w = [[INF] * COLUMNS for _ in range(COLUMNS)]
    for a in range(COLUMNS):
        w[a][a] = 0
        for b in range(COLUMNS):
            if a != b:
                w[a][b] = min(counted(abs(b - a)), 3 if b == 0 else 3 + digits(b + 1))  # CUF/CUB, HPA
        w[a][0] = min(w[a][0], 1)  # CR
        if a > 0:
            w[a][a - 1] = min(w[a][a - 1], 1)  # BS
        if a < COLUMNS - 1:
            w[a][a + 1] = min(w[a][a + 1], 1)  # a printed character
        ahead = [s - 1 for s in TAB_STOPS if s - 1 > a] + [COLUMNS - 1]
        behind = [s - 1 for s in reversed(TAB_STOPS) if s - 1 < a] or [0]
        for n, b in enumerate(ahead, 1):
            if b != a:
                w[a][b] = min(w[a][b], n if n <= 4 else counted(n))  # HT, CHT
        for n, b in enumerate(behind, 1):
            if b != a:
                w[a][b] = min(w[a][b], counted(n) if n > 1 else 3)  # CBT
    return floyd(w)


def absolute(r, c):
    """CUP to (r, c), 0-based, with the parameters that are 1 left out."""
    return 2 + (digits(r + 1) if r else 0) + (1 + digits(c + 1) if c else 0) + 1


class Moves:
    """The cheapest bytes from one cursor position to another (0-based row, column)."""

    def __init__(self):
        R = self.R = row_moves()
        C = self.C = column_moves()
        # CNL and CPL: to the first column of another row.
        K = [[INF if a == b else counted(abs(b - a)) for b in range(ROWS)] for a in range(ROWS)]
        W = floyd([[min(R[a][b], K[a][b]) for b in range(ROWS)] for a in range(ROWS)])
        # The cheapest way to reach a row at all, from a row.
        to_row = [
            [min(W[s][r], min(absolute(m, 0) + W[m][r] for m in range(ROWS))) for r in range(ROWS)]
            for s in range(ROWS)
        ]
        at_start = [[min(to_row[s][p] + K[p][m] for p in range(ROWS)) for m in range(ROWS)] for s in range(ROWS)]
        # After the last CNL or CPL: row moves from that row start.
        self.Q = [[min(at_start[s][m] + R[m][t] for m in range(ROWS)) for t in range(ROWS)] for s in range(ROWS)]
        # After the last CUP: row and column moves from where it went.
        ac = [[min(absolute(m, c) + C[c][t] for c in range(COLUMNS)) for t in range(COLUMNS)] for m in range(ROWS)]
        self.B = [[min(ac[m][c] + R[m][r] for m in range(ROWS)) for c in range(COLUMNS)] for r in range(ROWS)]
        self.wraps = {}

    def no_wrap(self, s, t):
        (sr, sc), (tr, tc) = s, t
        return min(self.R[sr][tr] + self.C[sc][tc], self.Q[sr][tr] + self.C[0][tc], self.B[tr][tc])

    def wrap_starts(self, s):
        """The row starts reached from s more cheaply through a printed character's
        wrap (last column to the next row's first) than without: (row, bytes)."""
        if s not in self.wraps:
            g = [self.no_wrap(s, (r + 1, 0)) for r in range(ROWS - 1)]
            changed = True
            while changed:
                changed = False
                for r in range(ROWS - 1):
                    reach = min([self.no_wrap(s, (r, COLUMNS - 1))] +
                                [g[p] + self.no_wrap((p + 1, 0), (r, COLUMNS - 1)) for p in range(ROWS - 1)])
                    if reach + 1 < g[r]:
                        g[r] = reach + 1
                        changed = True
            self.wraps[s] = [(r + 1, g[r]) for r in range(ROWS - 1) if g[r] < self.no_wrap(s, (r + 1, 0))]
        return self.wraps[s]

    def cost(self, s, t):
        best = self.no_wrap(s, t)
        for row, bytes_there in self.wrap_starts(s):
            best = min(best, bytes_there + self.no_wrap((row, 0), t))
        return best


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
    """Each frame: its cells' looks, and its cursor (0-based) where it shows one."""
    lines = open(path).read().split("\n")
    frames = []
    i = 0
    while i < len(lines):
        if lines[i].startswith("frame"):
            _, _, row, column, visible = lines[i].split()
            rows = lines[i + 1 : i + 26]
            cells = [[look(r[j : j + 4]) for j in range(0, 320, 4)] for r in rows]
            cursor = (int(row) - 1, int(column) - 1) if visible == "1" else None
            frames.append((cells, cursor))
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


class Run:
    """A maximal run of cells to write on a row: its bytes, where writing it may begin
    (an erase or a repeat may also start over equal cells before it) and where it may
    leave the cursor."""

    def __init__(self, row, start, end, have, want):
        cells = self.cells = want[start:end]
        n = end - start
        self.row, self.start, self.end = row, start, end
        self.glyphs = sum(glyph_bytes(c) for c in cells)
        self.bytes = self.glyphs
        self.starts = [(row, start)]
        # The glyphs leave the cursor after the run; after the last column the wrap
        # waits, and the next printed character goes to the next row's start.
        self.ends = [(row, end)] if end < COLUMNS else [(row, COLUMNS - 1)] + ([(row + 1, 0)] if row + 1 < ROWS else [])
        one_look = len(set(cells)) == 1
        if one_look:
            before = start
            while before > 0 and want[before - 1] == cells[0] and have[before - 1] == cells[0]:
                before -= 1
                self.starts.append((row, before))
        if one_look and cells[0][:2] == "20":
            to_end = all(want[c] == cells[0] for c in range(end, COLUMNS))
            self.bytes = min(self.bytes, 3 if to_end else 3 + digits(n))
            self.ends.append((row, start))  # an erase leaves the cursor where it began
        elif n >= 2 and one_look and glyph_bytes(cells[0]) == 1:
            self.bytes = min(self.bytes, 1 + 3 + digits(n - 1))
        # Its own end comes before its start only where it is written in two pieces:
        # after the glyphs, or, for an erase, where the later piece began.
        self.own_ends = [p for p in self.ends if p != (row, start)]
        if (row, start) in self.ends:
            self.own_ends += [(row, c) for c in range(start + 1, end)]


def assignment(cost):
    """The least total of cost[i][j] with each row i given a distinct column j (rows
    no more than columns): the Hungarian method."""
    n, m = len(cost), len(cost[0])
    u, v = [0] * (n + 1), [0] * (m + 1)
    p, way = [0] * (m + 1), [0] * (m + 1)
    for i in range(1, n + 1):
        p[0] = i
        j0 = 0
        minv = [INF] * (m + 1)
        used = [False] * (m + 1)
        while True:
            used[j0] = True
            i0, delta, j1 = p[j0], INF, 0
            row = cost[i0 - 1]
            for j in range(1, m + 1):
                if not used[j]:
                    cur = row[j - 1] - u[i0] - v[j]
                    if cur < minv[j]:
                        minv[j], way[j] = cur, j0
                    if minv[j] < delta:
                        delta, j1 = minv[j], j
            for j in range(m + 1):
                if used[j]:
                    u[p[j]] += delta
                    v[j] -= delta
                else:
                    minv[j] -= delta
            j0 = j1
            if p[j0] == 0:
                break
        while j0:
            j1 = way[j0]
            p[j0] = p[j1]
            j0 = j1
    return -v[0]


class Floor:
    def __init__(self):
        self.moves = Moves()

    def nearest(self, sources, targets):
        return min(self.moves.cost(s, t) for s in sources for t in targets)

    def arrivals(self, runs, begin, cursor):
        """The least bytes of moves that bring the cursor to every run and, where the
        frame shows it, to the cursor: targets matched to distinct sources."""
        targets = [run.starts for run in runs] + ([[cursor]] if cursor else [])
        if not targets:
            return 0
        table = []
        for i, want in enumerate(targets):
            row = [self.nearest(run.own_ends if j == i else run.ends, want) for j, run in enumerate(runs)]
            row.append(min(b + self.nearest([p], want) for p, b in begin))
            table.append(row)
        if len(targets) > MATCH_LIMIT:
            return sum(min(row) for row in table)
        return assignment(table)

    def frame(self, before, after, begin, cursor, hide_change):
        """The floor of one frame: (bytes, where it may leave the cursor for the next,
        runs, glyph bytes, move bytes, pen bytes)."""
        visibility = 6 if hide_change else 0
        best = None
        # Without a scroll, and after an erase of the display (`\\e[2J`, 4 bytes, which
        # leaves the cursor where it was) in any colour of the frame's blanks: exact.
        colours = sorted({c for row in after for c in row if c[:2] == "20"}) or ["200"]
        options = [(0, before)] + [(4, [[colour] * COLUMNS] * ROWS) for colour in colours]
        for overhead, shown in options:
            runs = find_runs(shown, after)
            pens = pen_bytes(runs, after)
            cells = overhead + sum(run.bytes for run in runs)
            if best and cells + pens + len(runs) + visibility >= best[0]:
                continue
            moves = self.arrivals(runs, begin, cursor)
            total = cells + pens + moves + visibility
            if best is None or total < best[0]:
                best = (total, runs, moves, pens, False)
        # After scrolls: rows 1 to 24 up or down by k (`\\e[;24r`, `\\e[S` or `\\e[kS`,
        # `\\e[T` or `\\e[kT`, `\\e[r`: 12 bytes and the count's digits), or the whole
        # screen (`\\e[S`, `\\e[kS`...). A scroll may come anywhere in the frame, so a
        # move is charged 1 byte only, and the rows brought in are blanks of whichever
        # colour costs their row least.
        for whole in (False, True):
            for k in range(1, ROWS if whole else ROWS - 1):
                count = 0 if k == 1 else digits(k)
                overhead = 3 + count if whole else 12 + count
                if best and overhead + visibility >= best[0]:
                    break
                for up in (True, False):
                    total, runs = self.scrolled(before, after, k, up, whole, overhead, colours, best)
                    if runs is not None:
                        total += visibility
                        if best is None or total < best[0]:
                            best = (total, runs, len(runs), pen_bytes(runs, after), True)
        total, runs, moves, pens, scroll = best
        if cursor:
            leaves = [(cursor, 0)]
        elif runs:
            leaves = [(p, 0) for run in runs for p in run.ends]
            leaves += [((0, 0), 0)] if scroll else []
        else:
            leaves = begin
        glyphs = sum(run.glyphs for run in runs)
        return total, leaves, len(runs), glyphs, moves, pens

    def scrolled(self, before, after, k, up, whole, overhead, colours, best):
        last = ROWS if whole else ROWS - 1
        moved = before[:last]
        if up:
            kept, fresh = moved[k:], range(last - k, last)
        else:
            kept, fresh = moved[: last - k], range(0, k)
        total = overhead
        runs = []
        for r in range(ROWS):
            if r in fresh:
                choices = [find_runs([[colour] * COLUMNS], [after[r]], r) for colour in colours]
                row_runs = min(choices, key=lambda rr: sum(run.bytes + 1 for run in rr))
            elif r < last:
                source = kept[r - k] if (not up and r >= k) else (kept[r] if up else None)
                row_runs = find_runs([source], [after[r]], r)
            else:
                row_runs = find_runs([before[r]], [after[r]], r)
            runs += row_runs
            total += sum(run.bytes + 1 for run in row_runs)
            if best and total >= best[0]:
                return total, None
        total += pen_bytes(runs, after)
        if best and total >= best[0]:
            return total, None
        return total, runs


def find_runs(shown, after, first_row=0):
    """The maximal runs of cells that differ, row by row (rows from first_row)."""
    runs = []
    for i, (have, want) in enumerate(zip(shown, after)):
        if have == want:
            continue
        c = 0
        while c < COLUMNS:
            if have[c] == want[c]:
                c += 1
                continue
            start = c
            while c < COLUMNS and have[c] != want[c]:
                c += 1
            runs.append(Run(first_row + i, start, c, have, want))
    return runs


def pen_bytes(runs, after):
    """Changes of pen the glyphs written need, 3 bytes each at least."""
    needs = set()
    for run in runs:
        for c in run.cells:
            code = int(c[:2], 16)
            if code not in BLANK_CODES and code not in BLOCK_CODES:
                needs.add(c[2:])
    return 3 * max(0, len(needs) - 1)


def single_moves(r, c):
    """Every move from (r, c), one by one: (to, bytes)."""
    moves = [((tr, tc), absolute(tr, tc)) for tr in range(ROWS) for tc in range(COLUMNS)]
    for tc in range(COLUMNS):
        if tc != c:
            moves += [((r, tc), counted(abs(tc - c))), ((r, tc), 3 if tc == 0 else 3 + digits(tc + 1))]
    for tr in range(ROWS):
        if tr != r:
            moves += [((tr, c), counted(abs(tr - r))), ((tr, c), 3 if tr == 0 else 3 + digits(tr + 1))]
            moves.append(((tr, 0), counted(abs(tr - r))))
    moves += [((r, 0), 1)] + ([((r + 1, c), 1)] if r < ROWS - 1 else []) + ([((r - 1, c), 2)] if r else [])
    moves += [((r, c - 1), 1)] if c else []
    if c < COLUMNS - 1:
        moves.append(((r, c + 1), 1))
    elif r < ROWS - 1:
        moves.append(((r + 1, 0), 1))
    ahead = [s - 1 for s in TAB_STOPS if s - 1 > c] + [COLUMNS - 1]
    behind = [s - 1 for s in reversed(TAB_STOPS) if s - 1 < c] or [0]
    moves += [((r, tc), n if n <= 4 else counted(n)) for n, tc in enumerate(ahead, 1)]
    moves += [((r, tc), counted(n)) for n, tc in enumerate(behind, 1)]
    return moves


def check_moves():
    import heapq
    import random

    table = Moves()
    random.seed(1)
    starts = [(0, 0), (24, 79), (10, 79), (5, 40)] + [(random.randrange(ROWS), random.randrange(COLUMNS)) for _ in range(4)]
    wrong = 0
    for start in starts:
        best = {start: 0}
        queue = [(0, start)]
        while queue:
            d, here = heapq.heappop(queue)
            if d > best[here]:
                continue
            for there, cost in single_moves(*here):
                if d + cost < best.get(there, INF):
                    best[there] = d + cost
                    heapq.heappush(queue, (d + cost, there))
        wrong += sum(1 for there, d in best.items() if table.cost(start, there) != d)
    print(f"moves checked from {len(starts)} places to every other: {wrong} differ")
    return 1 if wrong else 0


def main():
    if sys.argv[1] == "--check-moves":
        sys.exit(check_moves())
    frames = read_frames(sys.argv[1])
    per_frame = open(sys.argv[3], "w") if len(sys.argv) == 4 and sys.argv[2] == "--csv" else None
    if per_frame:
        per_frame.write("frame,floor\n")
    floor_ = Floor()
    total = runs = glyphs = moves = pens = 0
    cells, cursor = frames[0]
    begin = [(cursor, 0)] if cursor else [((r, c), 0) for r in range(ROWS) for c in range(COLUMNS)]
    for i, ((before, was), (after, cursor)) in enumerate(zip(frames, frames[1:]), 1):
        hide_change = (was is None) != (cursor is None)
        if before == after and (cursor is None or [(cursor, 0)] == begin) and not hide_change:
            continue
        f, begin, r, g, m, p = floor_.frame(before, after, begin, cursor, hide_change)
        if per_frame:
            per_frame.write(f"{i},{f}\n")
        total += f
        runs += r
        glyphs += g
        moves += m
        pens += p
    print(f"floor {total} frames {len(frames)} runs {runs} glyph_bytes {glyphs} move_bytes {moves} pen_bytes {pens}")


if __name__ == "__main__":
    main()
