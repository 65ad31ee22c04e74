#!/usr/bin/env python3
"""The automatic player's curve over Droviq's first levels, without boosters.

    curve.py LEVELS_FOLDER [--first 0 --last 199 --tries 20]

The pile is modelled: of the pieces left, those on top (ten, and a sixth of the rest) can be reached, a new draw after
every pick. The player takes what completes a three in the bar, else what adds to a pair, else a goal, else the kind
most often in reach, and never fills the bar without a three. A pick takes 1.4 s and a look at a new pile 0.6 s more
for each kind in reach. It loses when the bar is full or the time is out.
"""

import argparse
import json
import os
import random


def play(level, rng):
    pieces = []
    kinds = 0
    for entry in level["goals"] + level["board"]:
        kind = entry["id"] if entry["id"] not in ("?",) and not entry["id"].endswith("!") else f"draw{kinds}"
        kinds += 1
        pieces += [kind] * entry["count"]
    goals = {g["id"]: g["count"] for g in level["goals"]}
    bar = []
    time = 0.0
    while goals:
        reach = rng.sample(pieces, min(len(pieces), 10 + len(pieces) // 6))
        counts = {}
        for kind in reach:
            counts[kind] = counts.get(kind, 0) + 1
        time += 1.4 + 0.6 * len(counts) / 6
        if time > level["duration"]:
            return False
        def score(kind):
            held = bar.count(kind)
            if len(bar) >= 6 and held < 2:
                return -1
            return held * 100 + (30 if kind in goals else 0) + min(counts[kind], 3) * 10
        choice = max(counts, key=score)
        if score(choice) < 0:
            return False
        pieces.remove(choice)
        bar.append(choice)
        if choice in goals:
            goals[choice] -= 1
            if goals[choice] == 0:
                del goals[choice]
        if bar.count(choice) == 3:
            bar = [k for k in bar if k != choice]
        if len(bar) >= 7:
            return False
    return True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("levels")
    parser.add_argument("--first", type=int, default=0)
    parser.add_argument("--last", type=int, default=199)
    parser.add_argument("--tries", type=int, default=20)
    args = parser.parse_args()
    rng = random.Random(1)
    print("| levels (shown) | won |")
    print("|---|---|")
    for start in range(args.first, args.last + 1, 20):
        won = total = 0
        for index in range(start, min(start + 20, args.last + 1)):
            with open(os.path.join(args.levels, f"level_{index:04}.json"), encoding="utf-8") as f:
                level = json.load(f)
            for _ in range(args.tries):
                won += play(level, rng)
                total += 1
        print(f"| {start + 1} to {min(start + 20, args.last + 1)} | {100 * won // total}% |")


if __name__ == "__main__":
    main()
