"""Game content: items, plants, rocks, buildings, recipes, goals and name tables.

Kept as plain tables so the world, the orders and the lists sent to players all
read the same numbers. Work amounts are in work points (a colonist does about
one per tick) and times are in world ticks (200 ticks make an hour).
"""

WORK_KINDS = ["Harvest", "Chop", "Mine", "Haul", "Construction", "Growing", "Craft"]
GOAL_DEFS = ["FoodStockpile", "LogReserve", "WorkbenchInfrastructure", "PlankReserve"]
DESIGNATION_KINDS = ["Harvest", "Haul", "Chop", "Mine"]

TICKS_PER_HOUR = 200

# Drawing layers: flat things first, then standing things, then walkers.
LAYER_FLAT, LAYER_STANDING, LAYER_PAWN = 0, 1, 2

ITEMS = {
    "Log": {"sprite": "log_stack", "max": 25},
    "Stone": {"sprite": "stone_blocks", "max": 25},
    "Plank": {"sprite": "plank_stack", "max": 40},
    "Berries": {"sprite": "berries", "max": 30, "nutrition": 12.0, "shelf_ticks": 9600},
    "Wheat": {"sprite": "wheat_sheaf", "max": 30},
    "Cabbage": {"sprite": "cabbage", "max": 20, "nutrition": 20.0, "shelf_ticks": 14400},
    "Meal": {"sprite": "meal", "max": 10, "nutrition": 60.0, "shelf_ticks": 14400},
}

# Plants grow from 0 to GROWTH_MAX through len(stages) stages in grow_ticks.
GROWTH_MAX = 100.0
PLANTS = {
    "tree": {"name": "Tree", "stages": ["tree_stage_0", "tree_stage_1", "tree_stage_2"],
             "grow_ticks": 9000, "blocking": True, "chop_work": 40, "logs_by_stage": [1, 3, 6],
             "requirements": [], "plant_work": 10.0, "drag_to_build": True},
    "berry_bush": {"name": "Berry bush", "stages": ["bush", "bush", "berry_bush"],
                   "grow_ticks": 3000, "harvest_work": 15, "harvest": ("Berries", 5),
                   "regrow_stage": 1, "requirements": [("Berries", 2)], "plant_work": 12.0},
    "wheat": {"name": "Wheat", "stages": ["wheat_stage_0", "wheat_stage_1", "wheat_stage_2"],
              "grow_ticks": 2400, "harvest_work": 8, "harvest": ("Wheat", 6),
              "requirements": [], "plant_work": 8.0, "drag_to_build": True},
    "cabbage": {"name": "Cabbage", "stages": ["cabbage_stage_0", "cabbage_stage_1", "cabbage_stage_2"],
                "grow_ticks": 3000, "harvest_work": 10, "harvest": ("Cabbage", 3),
                "requirements": [], "plant_work": 8.0, "drag_to_build": True},
}

ROCK = {"name": "Rock", "sprites": ["rock", "rock_mossy"], "mine_work": 60, "stone": 5}

BUILDINGS = {
    "wall": {"name": "Wooden wall", "requirements": [("Log", 1)], "size": (1, 1), "work": 15.0,
             "sprite": "wood_wall", "blocking": True, "drag_to_build": True},
    "stone_wall": {"name": "Stone wall", "requirements": [("Stone", 1)], "size": (1, 1), "work": 25.0,
                   "sprite": "wall", "blocking": True, "drag_to_build": True},
    "bed": {"name": "Bed", "requirements": [("Log", 3)], "size": (1, 2), "work": 30.0,
            "sprite": "bed", "sleepable": 0.35},
    "workbench": {"name": "Workbench", "requirements": [("Log", 4)], "size": (2, 1), "work": 60.0,
                  "sprite": "carpenter_bench", "blocking": True, "workshop": "Carpentry"},
    "stove": {"name": "Stove", "requirements": [("Stone", 3), ("Log", 1)], "size": (1, 1), "work": 40.0,
              "sprite": "stove", "blocking": True, "workshop": "Kitchen"},
    "hut": {"name": "Hut", "requirements": [("Log", 10)], "size": (2, 2), "work": 120.0,
            "sprite": "hut", "blocking": True, "interior": (6, 6), "door_offset": (0, 1)},
    "house": {"name": "House", "requirements": [("Log", 12), ("Plank", 8)], "size": (3, 2), "work": 200.0,
              "sprite": "house", "blocking": True, "interior": (8, 10), "door_offset": (1, 1)},
    "portal": {"name": "Portal", "requirements": [("Stone", 6), ("Plank", 4)], "size": (1, 1),
               "work": 80.0, "sprite": "portal_small", "portal_offset": (0, 0)},
}

RECIPES = {
    "planks": {"name": "Saw planks", "workshop": "Carpentry", "inputs": [("Log", 1)],
               "outputs": [("Plank", 2)], "work": 25.0},
    "berry_meal": {"name": "Cook berry meal", "workshop": "Kitchen", "inputs": [("Berries", 4)],
                   "outputs": [("Meal", 1)], "work": 20.0},
    "stew": {"name": "Cook vegetable stew", "workshop": "Kitchen", "inputs": [("Cabbage", 2), ("Wheat", 1)],
             "outputs": [("Meal", 2)], "work": 30.0},
}

# Things the world knows how to make, as reported by the debug statistics.
ENTITY_DEF_COUNT = len(ITEMS) + len(PLANTS) + len(BUILDINGS) + 4  # rock, colonist, goblin, teleporter

MAX_QUEUE = 20
MAX_PICKUP_RADIUS = 50

FIRST_NAMES = ["Ada", "Bram", "Cleo", "Dara", "Emil", "Fenna", "Gus", "Hale", "Ines", "Jory", "Kaia",
               "Lior", "Mira", "Nils", "Odile", "Pim", "Quin", "Rosa", "Sten", "Tove", "Ulla", "Vik"]
LAST_NAMES = ["Alder", "Brook", "Crane", "Dune", "Ember", "Fallow", "Gale", "Heath", "Ivy", "Juniper",
              "Kestrel", "Loam", "Marsh", "Nettle", "Oakes", "Pike", "Quarry", "Reed", "Sorrel", "Thorn"]
FACTION_NAMES = ["Grey Herons", "Salt Kin", "Moss Wardens", "Tidecallers", "Ember Guild", "Reed Folk"]
GOBLIN_NAMES = ["Grib", "Snark", "Mozz", "Ukk", "Zeb", "Krit", "Nagga", "Pox", "Drub", "Yiz"]
