#!/usr/bin/env python3
"""Generates the application's hero, key-item, rank, role and facet tables.

Heroes, items and facets come from the pinned game-constants package (its
build/ folder); ranks and roles are the application's own vocabulary, which
the package does not carry. Icon entries are asset paths or the image paths
the package names; no image is copied.

Usage: generate_icon_tables.py <dotaconstants package folder> <output folder>
"""

import json
import os
import sys

RANK_TIERS = ["Herald", "Guardian", "Crusader", "Archon", "Legend", "Ancient", "Divine"]
ROLES = ["carry", "mid", "offlane", "soft support", "hard support"]


def load(package, name):
    with open(os.path.join(package, "build", name), encoding="utf-8") as f:
        return json.load(f)


def heroes_table(package):
    heroes = load(package, "heroes.json")
    table = []
    for key in sorted(heroes, key=lambda k: int(k)):
        hero = heroes[key]
        table.append({
            "hero_id": int(hero["id"]),
            "hero_icon_path": hero.get("icon") or hero.get("img") or "",
            "hero_image_path": hero.get("img") or "",
            # Screens read "hero_name"; "name" stays for older readers.
            "hero_name": hero.get("localized_name", ""),
            "name": hero.get("localized_name", ""),
            "internal_name": hero.get("name", ""),
            "primary_attr": hero.get("primary_attr", ""),
            "roles": hero.get("roles", []),
        })
    return table


def key_items_table(package):
    ids = load(package, "item_ids.json")
    items = load(package, "items.json")
    table = {}
    for item_id in sorted(ids, key=lambda k: int(k)):
        item = items.get(ids[item_id])
        if not item or not item.get("dname"):
            continue
        table[str(int(item_id))] = {"name": item["dname"], "icon_url": item.get("img", "")}
    return table


def facets_table(package):
    abilities = load(package, "hero_abilities.json")
    table = {}
    for hero in sorted(abilities):
        for facet in abilities[hero].get("facets", []) or []:
            title = facet.get("title")
            icon = facet.get("icon")
            if title and icon and title not in table:
                table[title] = "assets/facets/%s.png" % icon
    return table


def ranks_table():
    icons = {}
    names = {}
    for tier_index, tier in enumerate(RANK_TIERS, start=1):
        for star in range(1, 6):
            code = str(tier_index * 10 + star)
            icons[code] = "assets/ranks/rank_%d_%d.png" % (tier_index, star)
            names[code] = "%s %d" % (tier, star)
    icons["80"] = "assets/ranks/rank_8.png"
    names["80"] = "Immortal"
    return {"rankIconMap": icons, "rankNameMap": names}


def roles_table():
    return {role: "assets/roles/%s.svg" % role.replace(" ", "_") for role in ROLES}


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    package, out = argv[1], argv[2]
    if not os.path.isfile(os.path.join(package, "build", "heroes.json")):
        sys.stderr.write("game constants not found in %s (run scripts/setup)\n" % package)
        return 1
    os.makedirs(out, exist_ok=True)
    tables = {
        "hero_icons_mapped.json": heroes_table(package),
        "key_item_mapped.json": key_items_table(package),
        "rank_medal_data.json": ranks_table(),
        "role_icons_mapped.json": roles_table(),
        "facet_icons_mapped.json": facets_table(package),
    }
    for name, table in tables.items():
        path = os.path.join(out, name)
        text = json.dumps(table, indent=2, ensure_ascii=False) + "\n"
        # Rewrite only on a change so the build does not redo dependants.
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                if f.read() == text:
                    continue
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
