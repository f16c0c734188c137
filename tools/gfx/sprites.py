"""Pixel art of the Quillmere sprite sheet, drawn as character maps.

Every sprite is a list of equal-length strings, one character per pixel,
8 characters per cell.  Characters name colours of PALETTE ('.' is fully
transparent); a sprite may bring its own extra colours.  Light comes from the
top-left: highlights sit on upper-left edges, shade on lower-right ones.

Grass is never drawn (the client clears to RGB 8, 27, 27), so sprites that
stand on grass keep their silhouettes in mid and light values; dark outline
colours are still used because they separate sprites on sand, path and stone.
"""

CELL = 8
SHEET_CELLS = 32

PALETTE = {
    ".": (0, 0, 0, 0),
    # outline and neutrals
    "k": (22, 16, 26, 255),
    "K": (52, 40, 48, 255),
    "w": (246, 244, 234, 255),
    "W": (204, 200, 192, 255),
    # stone greys, dark to light
    "1": (56, 58, 72, 255),
    "2": (88, 90, 106, 255),
    "3": (124, 126, 140, 255),
    "4": (166, 168, 178, 255),
    "5": (208, 210, 214, 255),
    # wood
    "d": (66, 40, 28, 255),
    "b": (112, 70, 40, 255),
    "B": (158, 104, 58, 255),
    "n": (206, 152, 90, 255),
    # foliage
    "h": (26, 74, 48, 255),
    "g": (46, 118, 60, 255),
    "G": (86, 164, 68, 255),
    "l": (164, 214, 92, 255),
    # water
    "v": (26, 62, 116, 255),
    "u": (40, 98, 170, 255),
    "U": (72, 142, 212, 255),
    "c": (170, 222, 246, 255),
    # sand
    "o": (184, 150, 96, 255),
    "y": (216, 188, 126, 255),
    "Y": (238, 218, 162, 255),
    # earth
    "e": (94, 64, 44, 255),
    "f": (126, 90, 60, 255),
    "F": (152, 114, 78, 255),
    # reds
    "m": (122, 30, 42, 255),
    "r": (198, 50, 54, 255),
    "p": (246, 124, 112, 255),
    # yellows and orange
    "q": (196, 136, 30, 255),
    "Q": (248, 206, 74, 255),
    "O": (234, 122, 42, 255),
    # magic
    "I": (72, 38, 112, 255),
    "P": (132, 72, 192, 255),
    "i": (198, 144, 250, 255),
    "C": (112, 242, 228, 255),
    "a": (40, 150, 162, 255),
    "M": (232, 64, 204, 255),
    # goblin skin
    "j": (62, 104, 38, 255),
    "J": (112, 164, 60, 255),
    "z": (176, 214, 100, 255),
    # translucent marker colours
    "x": (200, 240, 210, 80),
    "Z": (112, 242, 228, 110),
    "X": (226, 255, 232, 255),
}


class Sheet:
    def __init__(self):
        size = CELL * SHEET_CELLS
        self.size = size
        self.pixels = bytearray(size * size * 4)

    def paint(self, cx, cy, rows, extra=None, where="sprite"):
        pal = PALETTE if not extra else dict(PALETTE, **extra)
        if not rows or len(rows) % CELL:
            raise ValueError("%s: %d rows, expected a multiple of %d" % (where, len(rows), CELL))
        width = len(rows[0])
        if width % CELL:
            raise ValueError("%s: rows are %d wide, expected a multiple of %d" % (where, width, CELL))
        for y, row in enumerate(rows):
            if len(row) != width:
                raise ValueError("%s: row %d is %d wide, expected %d" % (where, y, len(row), width))
            for x, ch in enumerate(row):
                if ch not in pal:
                    raise ValueError("%s: unknown colour %r at (%d, %d)" % (where, ch, x, y))
                px = cx * CELL + x
                py = cy * CELL + y
                if not (0 <= px < self.size and 0 <= py < self.size):
                    raise ValueError("%s: pixel (%d, %d) outside the sheet" % (where, px, py))
                i = (py * self.size + px) * 4
                self.pixels[i:i + 4] = bytes(pal[ch])


# ---------------------------------------------------------------------------
# Sprite table.  Each entry: name, cell x, cell y, width, height (cells),
# group, what it shows, who addresses it, and the art (rows, optional extra
# palette).  Order here is the order of cells.json and CELLS.md.
# ---------------------------------------------------------------------------

CLIENT = "client"
SPLASH = "client, splash"
SERVER = "server"

SPRITES = []


def sprite(name, x, y, w, h, group, desc, user, rows, extra=None):
    SPRITES.append(dict(name=name, x=x, y=y, w=w, h=h, group=group, desc=desc,
                        user=user, rows=rows, extra=extra))


def splash(user):
    return user + ", splash" if user == SERVER else SPLASH


def rows_of(text):
    """Art blocks are written as indented text; blank lines are ignored."""
    return [line.strip() for line in text.strip("\n").splitlines() if line.strip()]


def mirror(rows):
    return [r[::-1] for r in rows]


def shade(rgb, f):
    return tuple(max(0, min(255, int(round(c * f)))) for c in rgb[:3]) + (255,)


# --- terrain ---------------------------------------------------------------
# Full opaque tiles; patterns stay away from the edges or continue across
# them so that a field of identical tiles shows no seams.

TERRAIN = "Terrain"

sprite("water", 1, 2, 1, 1, TERRAIN, "Water tile (TileKind Water), tiles seamlessly", splash(CLIENT), rows_of("""
    uuuuuuuu
    uuuuuuuu
    uUccUuuu
    uuuvvuuu
    uuuuuuuu
    uuuuuUcc
    cUuuuuvv
    vuuuuuuu
"""))

sprite("sand", 1, 3, 1, 1, TERRAIN, "Sand tile (TileKind Sand), tiles seamlessly", splash(CLIENT), rows_of("""
    yyyyyyyy
    yyYyyyyy
    yyyyyoyy
    yoyyyyyy
    yyyyyYyy
    yyyyyyyy
    yyyoyyyY
    yYyyyyyy
"""))

sprite("dirt_path", 1, 4, 1, 1, TERRAIN, "Dirt path tile (TileKind DirtPath), tiles seamlessly", CLIENT, rows_of("""
    ffffffff
    ffFfffef
    ffffffff
    fefffffF
    fffFffff
    ffffffef
    fffffFff
    ffefffff
"""))

sprite("stone", 3, 4, 1, 1, TERRAIN, "Rocky ground tile (TileKind Stone), tiles seamlessly", CLIENT, rows_of("""
    33332333
    34333213
    33332133
    22333333
    33323334
    13332333
    33333321
    32213333
"""))

sprite("flowers", 2, 2, 1, 1, TERRAIN, "Wild flowers, grass decoration", SERVER, rows_of("""
    ........
    .p......
    pQp...w.
    .p...wQw
    .g....w.
    .g.r..g.
    ..rQr.g.
    ...g....
"""))

sprite("grass_tuft", 2, 3, 1, 1, TERRAIN, "Tuft of tall grass, grass decoration", SERVER, rows_of("""
    ........
    ........
    .....l..
    .l..lG..
    .Gl.G.l.
    ..GlGg..
    .gGgGgg.
    ........
"""))

sprite("missing", 0, 0, 1, 1, TERRAIN, "Magenta question mark: what an unset sprite position (0, 0) shows", SERVER, rows_of("""
    ........
    ..MMMM..
    .MM..MM.
    .....MM.
    ....MM..
    ...MM...
    ........
    ...MM...
"""))

# --- walls and doors ---------------------------------------------------------

BUILD = "Buildings"

sprite("wall", 2, 1, 1, 1, BUILD, "Stone brick wall tile; the interior editor's wall and the server's stone wall", CLIENT + ", server", rows_of("""
    44454445
    34443444
    23332333
    11111111
    45444544
    44344434
    33233323
    11111111
"""))

sprite("wood_wall", 3, 1, 1, 1, BUILD, "Wooden palisade wall segment", SERVER, rows_of("""
    nBbdnBbd
    nBbdnBbd
    BBbdBBbd
    nBbdnBbd
    BBbdBBbd
    nBbdnBbd
    BBbdBBbd
    bbddbbdd
"""))

sprite("door", 26, 4, 1, 1, BUILD, "Wooden door in a stone frame; the interior editor's door", CLIENT + ", server", rows_of("""
    3kkkkkk2
    4knBBbk2
    4kBBBbk2
    3kddddk1
    4kBBQbk2
    4kBBBbk2
    3kddddk1
    2kBbbbk1
"""))

sprite("placement_ghost", 28, 2, 1, 1, BUILD, "Translucent placement frame with a question mark; fallback ghost", CLIENT, rows_of("""
    XXXxxXXX
    XxxXXxxX
    XxXxxXxX
    xxxxxXxx
    xxxxXxxx
    XxxxxxxX
    XxxxXxxX
    XXXxxXXX
"""))

# --- trees, bushes, crops ------------------------------------------------------

PLANTS = "Plants"

sprite("tree_stage_0", 5, 1, 1, 1, PLANTS, "Tree growth stage 0: sapling", SERVER, rows_of("""
    ........
    ........
    ....lG..
    ..Gl.g..
    ...Gg...
    ....b...
    ...fbf..
    ..feeef.
"""))

sprite("tree_stage_1", 6, 1, 1, 1, PLANTS, "Tree growth stage 1: young tree", SERVER, rows_of("""
    ........
    ...hhh..
    ..hlGgh.
    .hlGGggh
    .hGggghh
    ..hhbhh.
    ....b...
    ...fbe..
"""))

sprite("tree_stage_2", 4, 1, 1, 1, PLANTS, "Tree growth stage 2: mature round tree", splash(SERVER), rows_of("""
    ..hhhh..
    .hlGGgh.
    hlGlGggh
    hGGGgGgh
    hgGgggh.
    .hhgbhh.
    ...Bd...
    ..dbbd..
"""))

sprite("tree_stump", 7, 1, 1, 1, PLANTS, "Stump left after chopping", SERVER, rows_of("""
    ........
    ........
    ........
    ..BnnB..
    .bnBBnb.
    .bBnBbd.
    .bbbbdd.
    bd....db
"""))

sprite("tree_tall", 8, 1, 1, 2, PLANTS, "Tall mature oak, 1 x 2", SERVER, rows_of("""
    ..hhhh..
    .hlGGgh.
    hlGlGggh
    hGGGGggh
    hGlGgggh
    hgGggGgh
    hggGgghh
    .hgggghh
    ..hhbhh.
    ...bdh..
    ...Bd...
    ...bd...
    ...Bd...
    ...bd...
    ..bBdd..
    .db..dd.
"""))

sprite("pine_tree", 9, 1, 1, 2, PLANTS, "Pine tree, 1 x 2", SERVER, rows_of("""
    ...hh...
    ..hlgh..
    ..hGgh..
    .hlGggh.
    ..hGgh..
    .hlGggh.
    .hGGggh.
    hlGGgggh
    .hlGggh.
    hlGGgggh
    hGGggggh
    hhgggghh
    ...bd...
    ...bd...
    ..bbdd..
    ........
"""))

sprite("tree_large", 5, 2, 2, 2, PLANTS, "Large old oak, 2 x 2", SERVER, rows_of("""
    .....hhhhhh.....
    ...hhlGGGGghh...
    ..hlGlGGGGgggh..
    .hlGGGGlGGgGggh.
    .hGlGGGGGggGggh.
    hlGGGgGGggggghhh
    hGGGGGGgGggghggh
    hGgGGgggggghgghh
    hgGggGgghgggghhh
    .hggggghhgghhhh.
    .hhgghhhbhhhhhh.
    ..hhhhhbBdhhh...
    .......bBd......
    .......bBd......
    ......bbBdd.....
    .....db...dd....
"""))

sprite("berry_bush", 4, 2, 1, 1, PLANTS, "Berry bush with ripe berries", splash(SERVER), rows_of("""
    ........
    ..hhhhh.
    .hlGGggh
    hlGprGgh
    hGGrrgph
    hgpgggrh
    .hrrghh.
    ..hhhh..
"""))

sprite("bush", 4, 3, 1, 1, PLANTS, "Berry bush, picked bare", SERVER, rows_of("""
    ........
    ..hhhhh.
    .hlGGggh
    hlGlGGgh
    hGGGgggh
    hgGggggh
    .hggghh.
    ..hhhh..
"""))

# Crops: seeded, growing, ripe.
sprite("wheat_stage_0", 8, 20, 1, 1, PLANTS, "Wheat growth stage 0: seeded furrow", SERVER, rows_of("""
    ........
    ........
    ........
    ........
    ..l...l.
    .eGe.eGe
    effeeffe
    .eeeeee.
"""))

sprite("wheat_stage_1", 9, 20, 1, 1, PLANTS, "Wheat growth stage 1: green stalks", SERVER, rows_of("""
    ........
    ..l...l.
    .lG..lG.
    .GG.lGg.
    lGg.GGg.
    .Gg..Gg.
    eGgeeGge
    .eeeeee.
"""))

sprite("wheat_stage_2", 10, 20, 1, 1, PLANTS, "Wheat growth stage 2: ripe golden wheat", splash(SERVER), rows_of("""
    .Q...Q..
    QqQ.QqQ.
    .Qq.QQq.
    Qq.Qq.Q.
    .q.q.Qq.
    .q.q..q.
    eqeqeeqe
    .eeeeee.
"""))

sprite("cabbage_stage_0", 8, 21, 1, 1, PLANTS, "Cabbage growth stage 0: seedling", SERVER, rows_of("""
    ........
    ........
    ........
    ........
    ...lG...
    ..lGGg..
    .efGgfe.
    ..eeee..
"""))

sprite("cabbage_stage_1", 9, 21, 1, 1, PLANTS, "Cabbage growth stage 1: leafy", SERVER, rows_of("""
    ........
    ........
    ..l..l..
    .lG.lGg.
    .GGlGgg.
    lGgGGggg
    .gggggge
    ..eeeee.
"""))

sprite("cabbage_stage_2", 10, 21, 1, 1, PLANTS, "Cabbage growth stage 2: ripe head", SERVER, rows_of("""
    ........
    ..hlh...
    .hlllGh.
    hlGllGgh
    hGlGGGgh
    lhGGGghG
    .hhgghhe
    ..eeeee.
"""))

# --- rocks -------------------------------------------------------------------

ROCKS = "Rocks"

sprite("rock", 7, 2, 1, 1, ROCKS, "Rock to mine", splash(SERVER), rows_of("""
    ........
    ..kkkk..
    .k5544k.
    k554443k
    k444332k
    k433322k
    k322211k
    .kkkkkk.
"""))

sprite("rock_mossy", 7, 3, 1, 1, ROCKS, "Moss-covered rock", SERVER, rows_of("""
    ........
    ..kGGk..
    .klGGgk.
    k5lg443k
    k444332k
    k43g322k
    k322211k
    .kkkkkk.
"""))

sprite("boulder", 8, 3, 2, 2, ROCKS, "Large boulder, 2 x 2", SERVER, rows_of("""
    ................
    ................
    .....kkkkkk.....
    ...kk5554443k...
    ..k555444443kk..
    .k554444443332k.
    .k544444433322k.
    k5444443333222k.
    k4444433332221k.
    k4443333322221kk
    k3433332222211k.
    k3333222222111k.
    .k322222211111k.
    .kk22221111111k.
    ...kkkkkkkkkkk..
    ................
"""))

# --- items -------------------------------------------------------------------

ITEMS = "Items"

sprite("log_stack", 16, 1, 1, 1, ITEMS, "Stack of logs", splash(SERVER), rows_of("""
    ........
    ...bb...
    ..bnnb..
    ..bnBd..
    .bbddbb.
    bnnbbnnb
    bnBdbnBd
    .dd..dd.
"""))

sprite("plank_stack", 17, 1, 1, 1, ITEMS, "Stack of sawn planks", SERVER, rows_of("""
    ........
    ........
    .nnnnnnn
    nBBBBBBb
    dddddddd
    nnnnnnnB
    BBBBBBBb
    dddddddd
"""))

sprite("stone_blocks", 16, 2, 1, 1, ITEMS, "Cut stone blocks", splash(SERVER), rows_of("""
    ........
    ..5554..
    ..4432..
    ..3321..
    55545554
    44324432
    33213321
    11111111
"""))

sprite("berries", 16, 3, 1, 1, ITEMS, "Basket of berries (food)", splash(SERVER), rows_of("""
    ........
    .....Gl.
    ..pr.g..
    .prrprr.
    prrmrrmr
    nBnBnBnB
    .BbBbBb.
    ..dddd..
"""))

sprite("wheat_sheaf", 17, 2, 1, 1, ITEMS, "Sheaf of harvested wheat", SERVER, rows_of("""
    .Q.Q.Q..
    QqQqQqQ.
    .qQqQq..
    ..qqq...
    ..bdb...
    .qqqqq..
    qq.q.qq.
    q..q..q.
"""))

sprite("cabbage", 17, 3, 1, 1, ITEMS, "Harvested cabbage head", SERVER, rows_of("""
    ........
    ........
    ..hlGh..
    .hllGGh.
    hlGlGGgh
    hGGlGggh
    .hggghh.
    ..hhhh..
"""))

sprite("meal", 26, 3, 1, 1, ITEMS, "Bowl of hot stew (meal)", splash(SERVER), rows_of("""
    ...W....
    ..W..W..
    ...W.W..
    .OQOrOO.
    nBBBBBBd
    .BBBBBd.
    ..bbbd..
    ........
"""))

# --- buildings and workshops -------------------------------------------------

sprite("hut", 16, 8, 2, 2, BUILD, "Small thatched hut, 2 x 2", SERVER, rows_of("""
    ......kkkk......
    .....kQQqqk.....
    ....kQQQqqqk....
    ...kQQQqQqqqk...
    ..kQQQqQQqqqqk..
    .kQQQQqQqqqqqqk.
    kqqqqqqqqqqqqqqk
    kkkkkkkkkkkkkkkk
    .nBBBBBBBBBBBBd.
    .nBBBBkkkkBBBBd.
    .nBkkBkddkBkkBd.
    .nBkcBkddkBkcBd.
    .nBBBBkdQkBBBBd.
    .nBBBBkddkBBBBd.
    .bbbbbkddkbbbbd.
    .dddddkkkkddddd.
"""))

sprite("house", 18, 8, 3, 2, BUILD, "Timber house with a tiled roof and chimney, 3 x 2", SERVER, rows_of("""
    ..................23....
    ......kkkkkkkkkkkk34....
    .....kprprprprprprk3....
    ....kprprprprprprprk....
    ...kprrprrprrprrprrpk...
    ..kprrrrrrrrrrrrrrrrpk..
    .kmmmmmmmmmmmmmmmmmmmmk.
    kkkkkkkkkkkkkkkkkkkkkkkk
    .nnBBBBBBBBBBBBBBBBBBbd.
    .nBkkkkBBBBkkkkBBkkkkbd.
    .nBkcckBBBkddddkBkcckbd.
    .nBkcUkBBBkdBBdkBkcUkbd.
    .nBkkkkBBBkdBQdkBkkkkbd.
    .nBBBBBBBBkdBBdkBBBBBbd.
    .bbbbbbbbbkdbbdkbbbbbbd.
    .2222222222kkkk2222222d.
"""))

sprite("bed", 21, 8, 1, 2, BUILD, "Wooden bed with pillow and blanket, 1 x 2", SERVER, rows_of("""
    .dbbbbd.
    .bnnnnb.
    .bwwwWb.
    .bWWWWb.
    .brrrrb.
    .bprrrb.
    .brrrmb.
    .bprrrb.
    .brrrmb.
    .bprrrb.
    .brrrmb.
    .bmmmmb.
    .dbbbbd.
    .d....d.
    ........
    ........
"""))

sprite("construction_frame", 22, 8, 1, 1, BUILD, "Scaffold frame of a building under construction", SERVER, rows_of("""
    nnnnnnnn
    Bd....db
    B.d..d.b
    B..dd..b
    nnnnnnnn
    B..dd..b
    B.d..d.b
    Bd....db
"""))

sprite("stockpile_marker", 23, 8, 1, 1, BUILD, "Stockpile corner marker (flag on a post)", SERVER, rows_of("""
    .nQQQ...
    .nQQqq..
    .nqq....
    .n......
    .B......
    .B......
    bBd.....
    .d......
"""))

WORK = "Workshops"

sprite("workbench", 29, 1, 1, 1, WORK, "Workbench with saw and hammer", splash(SERVER), rows_of("""
    ........
    ..4..k..
    .453kBk.
    ..54.B..
    nnnnnnnB
    BBBBBBBb
    .b....b.
    .d....d.
"""))

sprite("carpenter_bench", 29, 2, 2, 1, WORK, "Carpenter's bench with vise, saw and planks, 2 x 1", SERVER, rows_of("""
    ................
    .nnnnnn.....54..
    .BBBBBb....543..
    nnnnnnnnnnnnnnnB
    BBBBBBBBBB2BBBBb
    .bkkb.....3..b..
    .b..b.....2..b..
    .d..d........d..
"""))

sprite("stove", 22, 3, 1, 1, WORK, "Stone kitchen stove with fire and pot", splash(SERVER), rows_of("""
    ..W.....
    ...W.22.
    .kkkk33.
    .k22k43.
    44444443
    43kOQk32
    43kQOk32
    22222221
"""))

# --- portals and teleporters -----------------------------------------------

MAGIC = "Portals"

sprite("teleporter", 24, 1, 1, 1, MAGIC, "Teleporter pad with a glowing rune", splash(SERVER), rows_of("""
    .c.ZZ.c.
    ..ZZZZ..
    ..ZCCZ.c
    c.ZCCZ..
    .aCCCCa.
    35aaaa42
    24444321
    .222211.
"""))

sprite("portal", 24, 2, 2, 2, MAGIC, "Stone arch portal with a swirling gate, 2 x 2", SERVER, rows_of("""
    .....kkkkkk.....
    ...kk544443kk...
    ..k544kkkk432k..
    .k54kkIPPIkk32k.
    .k4kIPiiiPPIk2k.
    k54kPiCCiiPPk32k
    k43kPiCPPiiPk21k
    k43kPiCiPCiPk21k
    k43kPiiCCCiPk21k
    k43kPPiiiiPPk21k
    k43kIPPPPPPIk21k
    k43kIPPPiPPIk21k
    k43kIIPPPPIIk21k
    k54kkkkkkkkkk32k
    4444333333332222
    2222111111111111
"""))

sprite("portal_small", 28, 1, 1, 1, MAGIC, "Standing-stone waygate with a swirling light", splash(SERVER), rows_of("""
    ..kkkk..
    .k5443k.
    k4kIPkk2
    k4PiCPk2
    k3PCiPk1
    k3IPPIk1
    k4kkkkk1
    33322211
"""))

# --- creatures ----------------------------------------------------------------

CREATURES = "Goblins"

sprite("goblin", 19, 1, 1, 1, CREATURES, "Goblin raider in a ragged tunic", splash(SERVER), rows_of("""
    ...jj...
    ..jJJj..
    zjJJJJjz
    .jQJJQj.
    ..jwkj..
    .bBbbBb.
    .JbBBbJ.
    ..d..d..
"""))

sprite("goblin_brute", 7, 4, 1, 1, CREATURES, "Goblin brute in an iron helmet with a club", splash(SERVER), rows_of("""
    ..2442..
    .244442n
    zjQJJQjB
    .jJkkJjB
    jmmmmmmJ
    JmrmmrmB
    .dmmmmd.
    .jj..jj.
"""))

sprite("goblin_shaman", 20, 1, 1, 1, CREATURES, "Goblin shaman in a purple hood with a glowing staff", SERVER, rows_of("""
    ...PP..C
    ..PPPPcC
    .PjJJjPb
    .PQJJQPb
    ..PjjP.b
    .PIPPIPb
    .PIPPIPb
    .II..IIb
"""))

# --- interface icons ---------------------------------------------------------
# Shown on grey GUI buttons at 16 to 26 points, so each gets a dark outline
# traced around its outside (outlined()); drawing them without it keeps the
# shapes easy to edit.  Several toolbar keys share a cell; each picture is
# chosen to read for every use of its cell (see CELLS.md).

ICONS = "Interface icons"


def outlined(rows, ink="k"):
    """Adds an outline on every transparent pixel that touches the shape from
    outside.  Holes enclosed by the shape stay open (a sickle's curve, a
    cart's wheel spokes), which a plain neighbour test would fill in."""
    h, w = len(rows), len(rows[0])
    grid = [list(r) for r in rows]
    outside = set()
    stack = [(x, y) for x in range(w) for y in (0, h - 1)] + [(x, y) for y in range(h) for x in (0, w - 1)]
    while stack:
        x, y = stack.pop()
        if (x, y) in outside or not (0 <= x < w and 0 <= y < h) or rows[y][x] != ".":
            continue
        outside.add((x, y))
        stack += [(x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)]
    for (x, y) in outside:
        for nx, ny in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
            if 0 <= nx < w and 0 <= ny < h and rows[ny][nx] != ".":
                grid[y][x] = ink
                break
    return ["".join(r) for r in grid]


_ARROW_RIGHT = outlined(rows_of("""
    ........
    ..Q.....
    ..QQQ...
    ..QQQQQ.
    ..qqqqq.
    ..qqq...
    ..q.....
    ........
"""))

sprite("icon_arrow_right", 0, 29, 1, 1, ICONS, "Right arrow: next appearance (embark)", CLIENT, _ARROW_RIGHT)
sprite("icon_arrow_left", 1, 29, 1, 1, ICONS, "Left arrow: previous appearance (embark)", CLIENT, mirror(_ARROW_RIGHT))

sprite("icon_die", 2, 29, 1, 1, ICONS, "Die showing four: randomize (embark)", CLIENT, outlined(rows_of("""
    ........
    .wwwwwW.
    .wrwwrW.
    .wwwwwW.
    .wwwwwW.
    .wrwwrW.
    .WWWWW3.
    ........
""")))

sprite("icon_crate", 0, 30, 1, 1, ICONS, "Wooden crate: zones, stockpile zone, save, stockpile counts", CLIENT, rows_of("""
    kkkkkkkk
    knnnnnBk
    knBBBdbk
    knBBdBbk
    knBdBBbk
    kndBBBbk
    kBbbbbbk
    kkkkkkkk
"""))

sprite("icon_sprout", 1, 30, 1, 1, ICONS, "Sprout in soil: plant list, harvest zone", CLIENT, outlined(rows_of("""
    ........
    .ll..G..
    .lGG.Gg.
    ..GGgg..
    ....g...
    ..FFffe.
    .Ffffee.
    ........
""")))

sprite("icon_cart", 2, 30, 1, 1, ICONS, "Hand cart: haul zone, zone overlays", CLIENT, outlined(rows_of("""
    ........
    ......nB
    nnnnnnB.
    BBBBBbb.
    .bbbbb..
    ..323...
    ..232...
    ........
""")))

sprite("icon_hammer", 1, 31, 1, 1, ICONS, "Hammer: build list, haul order", CLIENT, outlined(rows_of("""
    ........
    .55443..
    .44332..
    ...nb...
    ...nb...
    ...nb...
    ...Bd...
    ........
""")))

sprite("icon_axe", 2, 31, 1, 1, ICONS, "Axe: chop order, forestry zone, areas, debug tools", CLIENT, outlined(rows_of("""
    ........
    ..5...n.
    .544.n..
    .543n...
    ..3n....
    ..n.....
    .b......
    ........
""")))

sprite("icon_sickle", 3, 31, 1, 1, ICONS, "Sickle: harvest order, population list", CLIENT, outlined(rows_of("""
    ........
    ...554..
    ..4...3.
    ..3...2.
    ...3....
    ..n.....
    .b......
    ........
""")))

sprite("icon_pickaxe", 4, 31, 1, 1, ICONS, "Pickaxe: mine order, faction goals", CLIENT, outlined(rows_of("""
    ........
    ..4554..
    .4..n43.
    ...n..3.
    ..n...2.
    .n......
    b.......
    ........
""")))


# --- colonists ------------------------------------------------------------------
# 35 appearances, index i at cell (10 + i % 5, 1 + i // 5).  Each is one body
# template coloured and dressed from the table below; the table is written by
# hand so that neighbours in the embark picker differ at a glance (skin, hair,
# clothes and headwear all change), not just in one channel.

PEOPLE = "Colonists"

SKIN = {
    "pale": (252, 220, 190),
    "fair": (236, 186, 142),
    "tan": (204, 146, 100),
    "brown": (156, 102, 64),
    "deep": (110, 70, 46),
}

HAIR = {
    "black": (62, 52, 66),
    "brown": (124, 74, 38),
    "chestnut": (168, 96, 50),
    "blonde": (242, 208, 112),
    "red": (210, 86, 44),
    "grey": (196, 196, 204),
    "white": (240, 240, 236),
    "auburn": (150, 52, 42),
    "blue": (86, 130, 230),
    "pink": (236, 120, 176),
}

CLOTH = {
    "red": (200, 56, 56),
    "blue": (64, 108, 206),
    "green": (64, 156, 74),
    "yellow": (228, 186, 56),
    "purple": (140, 76, 180),
    "teal": (44, 168, 158),
    "orange": (228, 126, 44),
    "white": (226, 224, 212),
    "brown": (138, 94, 60),
    "pink": (232, 120, 160),
    "navy": (54, 64, 130),
    "grey": (128, 130, 140),
    "olive": (120, 128, 52),
    "black": (58, 54, 64),
    "tan": (188, 156, 104),
    "sky": (120, 186, 236),
    "maroon": (128, 40, 56),
}

# Hair and headwear shapes: rows 0..3 of the head, drawn over the bare head.
# H hair, L hair highlight, X headwear, Y headwear shade, '-' keep bare.
HEAD_STYLES = {
    "short": ["..LHHH..", ".HHHHHH.", ".H----H.", "--------"],
    "long": ["..LHHH..", ".HHHHHH.", ".H----H.", ".H----H."],
    "bald": ["--------", "--------", "--------", "--------"],
    "spiky": [".L.H.H..", ".HHHHHH.", ".H----H.", "--------"],
    "bun": ["..LHH...", ".HHHHHH.", ".H----HH", "-------H"],
    "fringe": ["..LHHH..", ".HHHHHH.", ".HHH--H.", "--------"],
    "hat": ["..XXXX..", "YXXXXXXY", ".H----H.", "--------"],
    "cap": ["..XXXX..", ".XXXXXXY", ".H----H.", "--------"],
    "hood": ["..XXXX..", ".XXXXXX.", ".X----X.", ".X----X."],
    "band": ["..LHHH..", ".XXXXXX.", ".H----H.", "--------"],
}

_BODY = [
    "..SSSS..",
    ".SSSSSS.",
    ".SESSES.",
    "..SSSS..",
    ".TTTTTT.",
    ".STTTTS.",
    "..PPPP..",
    "..O..O..",
]

# (skin, hair colour, head style, headwear colour, shirt, pants, beard)
APPEARANCES = [
    ("fair", "brown", "short", None, "blue", "brown", False),        # 0: window icon
    ("tan", "black", "long", None, "red", "navy", False),
    ("pale", "blonde", "bun", None, "green", "brown", False),
    ("deep", "black", "bald", None, "yellow", "grey", True),
    ("brown", "red", "spiky", None, "purple", "black", False),
    ("pale", "red", "short", None, "teal", "tan", True),
    ("brown", "black", "hat", "tan", "white", "brown", False),
    ("fair", "grey", "bald", None, "orange", "navy", True),
    ("tan", "chestnut", "fringe", None, "pink", "grey", False),
    ("deep", "white", "short", None, "navy", "tan", False),
    ("pale", "auburn", "long", None, "yellow", "olive", False),
    ("brown", "brown", "cap", "red", "grey", "navy", False),
    ("fair", "blonde", "spiky", None, "red", "brown", False),
    ("deep", "black", "hood", "green", "tan", "brown", False),
    ("tan", "blue", "short", None, "black", "grey", False),
    ("pale", "brown", "band", "red", "white", "navy", True),
    ("brown", "grey", "long", None, "maroon", "black", False),
    ("fair", "black", "bun", None, "sky", "navy", False),
    ("deep", "red", "fringe", None, "olive", "tan", False),
    ("tan", "white", "hat", "brown", "teal", "brown", True),
    ("pale", "pink", "short", None, "purple", "grey", False),
    ("brown", "chestnut", "spiky", None, "green", "navy", True),
    ("fair", "red", "long", None, "blue", "tan", False),
    ("deep", "brown", "cap", "yellow", "red", "black", False),
    ("tan", "black", "short", None, "orange", "olive", True),
    ("pale", "grey", "hood", "purple", "white", "brown", False),
    ("brown", "blonde", "bun", None, "navy", "grey", False),
    ("fair", "chestnut", "band", "blue", "yellow", "brown", False),
    ("deep", "grey", "long", None, "pink", "navy", False),
    ("tan", "auburn", "spiky", None, "sky", "brown", False),
    ("pale", "black", "fringe", None, "maroon", "tan", False),
    ("brown", "white", "bald", None, "teal", "navy", True),
    ("fair", "blonde", "hat", "green", "brown", "olive", False),
    ("deep", "chestnut", "short", None, "green", "grey", False),
    ("tan", "pink", "long", None, "white", "black", False),
]


def colonist_rows(index):
    skin_n, hair_n, style, hat_n, shirt_n, pants_n, beard = APPEARANCES[index]
    rows = [list(r) for r in _BODY]
    for y, pattern in enumerate(HEAD_STYLES[style]):
        for x, ch in enumerate(pattern):
            if ch == "-":
                continue
            rows[y][x] = ch
    if style == "bald":
        rows[0][2] = "A"  # shine on the scalp
    if beard:
        rows[3] = list("..HHHH..")
        rows[2][2] = rows[2][2]
    rows = ["".join(r) for r in rows]
    skin = SKIN[skin_n]
    hair = HAIR[hair_n]
    shirt = CLOTH[shirt_n]
    pants = CLOTH[pants_n]
    hat = CLOTH[hat_n] if hat_n else hair
    dark_skin = skin_n in ("brown", "deep")
    extra = {
        "S": skin + (255,),
        "A": shade(skin, 1.15),
        "E": (16, 10, 18, 255) if dark_skin else (34, 24, 36, 255),
        "H": hair + (255,),
        "L": shade(hair, 1.25) if hair_n not in ("white", "blonde") else (255, 250, 236, 255),
        "X": hat + (255,),
        "Y": shade(hat, 0.72),
        "T": shirt + (255,),
        "P": pants + (255,),
        "O": (92, 62, 44, 255),
    }
    return rows, extra


for _i in range(len(APPEARANCES)):
    _rows, _extra = colonist_rows(_i)
    sprite("colonist_%d" % _i, 10 + _i % 5, 1 + _i // 5, 1, 1, PEOPLE,
           "Colonist appearance %d%s" % (_i, " (also the window icon)" if _i == 0 else ""),
           SPLASH if _i in (0, 9) else CLIENT, _rows, _extra)


# --- assembly ---------------------------------------------------------------------

def build_sheet():
    """Paints every sprite; refuses overlapping sprites so cells stay unambiguous."""
    sheet = Sheet()
    owner = {}
    for s in SPRITES:
        for dx in range(s["w"]):
            for dy in range(s["h"]):
                key = (s["x"] + dx, s["y"] + dy)
                if key in owner:
                    raise ValueError("%s overlaps %s at cell %r" % (s["name"], owner[key], key))
                if not (0 <= key[0] < SHEET_CELLS and 0 <= key[1] < SHEET_CELLS):
                    raise ValueError("%s reaches outside the sheet at cell %r" % (s["name"], key))
                owner[key] = s["name"]
        rows = s["rows"]
        if len(rows) != s["h"] * CELL or any(len(r) != s["w"] * CELL for r in rows):
            raise ValueError("%s: art is not %d x %d cells" % (s["name"], s["w"], s["h"]))
        sheet.paint(s["x"], s["y"], rows, s["extra"], s["name"])
    return sheet.pixels


def cell_table():
    table = {}
    for s in SPRITES:
        if s["name"] in table:
            raise ValueError("sprite name used twice: %s" % s["name"])
        table[s["name"]] = {k: s[k] for k in ("x", "y", "w", "h", "group", "desc", "user")}
    return table
