#!/usr/bin/env python3
"""Writes Droviq's 2,010 level files and its loop table from one seed, and checks every level before it is written.

    levels.py --bundle assets/bundles/droviq --out build/dev/generated/bundles/droviq

A level that breaks a rule stops the build with its index and the rule, so no unplayable level ships.
"""

import argparse
import json
import os
import random
import sys

LEVELS = 2010
LOOP_START = 99
SEED = 20261228
SPECIAL = {"lightning", "extraTime", "bp_cookie", "lightBall"}
ANIMALS = ["movingChicken", "movingDuck", "movingGoose"]
ANIMAL_IDS = ["movingAnimal_1", "movingAnimal_2", "movingAnimal_3"]
FIRST_LEVEL = [{"id": "movingAnimal_1", "count": 3}, {"id": "apple", "count": 3}, {"id": "donut", "count": 3}]
# Seconds a pick takes at the least, for a player who never hesitates; every level gives much more.
SECONDS_PER_PIECE = 1.2


def load_items(bundle):
    names = sorted(f[:-4] for f in os.listdir(os.path.join(bundle, "templates", "items")) if f.endswith(".xml"))
    return [n for n in names if n not in SPECIAL]


def load_groups(bundle):
    with open(os.path.join(bundle, "data", "item_attributes.json"), encoding="utf-8") as f:
        table = json.load(f)["itemAttributeInfos"]
    groups = {}
    for info in table:
        for tag in (t.strip() for t in info.get("tags", "").split(",")):
            if tag:
                groups.setdefault(tag, []).append(info["id"])
    return groups


def triples(n):
    return 3 * n


def make_level(index, items, groups, rng):
    if index == 0:
        return {"duration": 180, "badge": 0, "assist": 0, "ease": 0, "goals": FIRST_LEVEL, "board": []}
    plain = [i for i in items if i not in ANIMALS]
    # The level grows in kinds and pieces, quickly at first and then slowly, with a wave so that easy levels follow hard.
    stage = min(index, 400)
    wave = [0, 1, 0, 2, 1][index % 5]
    goal_kinds = 1 if index < 3 else 2 if index < 12 else 3 if index < 60 else 4 if index < 200 else 4 + (index % 2)
    board_kinds = min(3 + stage // 15 + wave, 12)
    badge = 2 if index >= 50 and index % 25 == 0 else 1 if index >= 10 and index % 5 == 0 else 0
    if badge:
        board_kinds = min(board_kinds + badge, 14)
    chosen = rng.sample(plain, goal_kinds + board_kinds)
    goals = []
    animal_goal = index >= 8 and index % 7 == 0
    for k in range(goal_kinds):
        item = ANIMAL_IDS[k % 3] if animal_goal and k == 0 else chosen[k]
        goals.append({"id": item, "count": triples(rng.randint(1, 2 + min(stage // 80, 2)))})
    board = []
    named = {g["id"] for g in goals}
    for item in chosen[goal_kinds:]:
        board.append({"id": item, "count": triples(rng.randint(1, 2 + min(stage // 150, 1)))})
    # From the fifth level, one or two kinds are left to chance; from the twentieth, a group gives some.
    if index >= 5 and board:
        for entry in rng.sample(board, min(len(board), 1 + (index >= 40))):
            entry["id"] = "?"
    if index >= 20 and index % 3 == 0 and groups:
        key = rng.choice(sorted(groups))
        board.append({"id": key + "!", "count": triples(rng.randint(2, 4))})
    pieces = sum(e["count"] for e in goals + board)
    duration = int(60 + pieces * (3.2 if index < 30 else 2.6 if index < 200 else 2.3) + badge * 20)
    level = {"duration": duration, "badge": badge, "assist": 0, "ease": 0, "goals": goals, "board": board}
    if badge:
        level["ease"] = 3 - badge + 1
        easy = [dict(e) for e in board]
        for entry in easy:
            if entry["count"] > 3:
                entry["count"] -= 3
        level["board_easy"] = easy[: max(1, len(easy) - badge)]
    level["movingAnimalGoals"] = []
    return level


def check(index, level, items, groups):
    """Every rule a level must keep; returns the broken one, or None."""
    catalogue = set(items)
    lists = [("goals", level["goals"]), ("board", level["board"])] + (
        [("board_easy", level["board_easy"])] if "board_easy" in level else [])
    for name, entries in lists:
        for entry in entries:
            if entry["count"] <= 0 or entry["count"] % 3:
                return f"{name} has {entry['count']} of {entry['id']}, not a positive multiple of three"
            if entry["id"] == "lightBall":
                return f"{name} names lightBall, which never clears"
            item = entry["id"]
            if item in SPECIAL:
                return f"{name} names the special item {item}"
            if item == "?" or item in ANIMAL_IDS:
                continue
            if item.endswith("!"):
                key = item.replace("!", "")
                eligible = [m for m in groups.get(key, []) if m not in {g["id"] for g in level["goals"]}]
                if not eligible:
                    return f"{name} asks for group {key}, which has no member left to draw"
                continue
            if item not in catalogue:
                return f"{name} names {item}, which has no template"
    goal_ids = [g["id"] for g in level["goals"]]
    if not goal_ids:
        return "it has no goal"
    if "?" in goal_ids or any(g.endswith("!") for g in goal_ids):
        return "a goal must name one item"
    if len(set(goal_ids)) != len(goal_ids) or any(g in ANIMALS for g in goal_ids):
        return "two goals may resolve to one item"
    if level["ease"] > 0 and "board_easy" not in level:
        return "it eases after plays but has no easier board"
    for name, entries in lists[1:]:
        named = {e["id"] for e in entries} | set(goal_ids)
        draws = sum(1 for e in entries if e["id"] == "?")
        if draws and len(catalogue - named - set(ANIMALS)) < draws:
            return f"{name} has {draws} chance kinds but fewer items left to choose"
    if index == 0:
        if level["board"] or len(level["goals"]) > 3 or any(g["count"] > 3 for g in level["goals"]):
            return "the first level must fit its three by three grid"
    pieces = sum(e["count"] for e in level["goals"] + level["board"])
    if level["duration"] < pieces * SECONDS_PER_PIECE + 20:
        return f"{pieces} pieces cannot be picked in {level['duration']} s"
    return None


def loop_table():
    # Past the authored levels the player goes round levels 99 to 2009 again, in a shuffled but fixed order.
    rng = random.Random(SEED + 1)
    keys = list(range(LOOP_START, LEVELS))
    values = keys[:]
    rng.shuffle(values)
    return {str(k): v for k, v in zip(keys, values)}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bundle", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--stamp")
    args = parser.parse_args()
    items = load_items(args.bundle)
    groups = load_groups(args.bundle)
    rng = random.Random(SEED)
    os.makedirs(os.path.join(args.out, "levels"), exist_ok=True)
    os.makedirs(os.path.join(args.out, "data"), exist_ok=True)
    for index in range(LEVELS):
        level = make_level(index, items, groups, rng)
        problem = check(index, level, items, groups)
        if problem:
            sys.exit(f"level {index}: {problem}")
        text = json.dumps(level, separators=(",", ":"))
        path = os.path.join(args.out, "levels", f"level_{index:04}.json")
        if not os.path.exists(path) or open(path, encoding="utf-8").read() != text:
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
    with open(os.path.join(args.out, "data", "loop_levels.json"), "w", encoding="utf-8") as f:
        json.dump(loop_table(), f, separators=(",", ":"))
    if args.stamp:
        open(args.stamp, "w").close()


if __name__ == "__main__":
    main()
