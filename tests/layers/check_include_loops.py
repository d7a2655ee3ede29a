#!/usr/bin/env python3
"""The folders of src/ as their #include lines join them.

Each folder (src/base, src/records, src/entry/taxa, ...) is a node; a file
that includes a header of another folder is an edge from its folder to that
one. Prints every loop (folders that reach one another, directly or through
others) with the files that make it, and exits 1 when there is one; with
--edges, every link between folders too.
Usage: check_include_loops.py [SRC_DIR] [--edges]
"""
import os
import re
import sys

src = next((a for a in sys.argv[1:] if not a.startswith("--")), os.path.join(os.path.dirname(__file__), "..", "..", "src"))
src = os.path.normpath(src)
show_edges = "--edges" in sys.argv

files = []
for root, _, names in os.walk(src):
    for name in names:
        if name.endswith((".h", ".cpp")):
            files.append(os.path.relpath(os.path.join(root, name), src))

by_name = {}
for f in files:
    by_name.setdefault(os.path.basename(f), []).append(f)

include = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
edges = {}
for f in files:
    folder = os.path.dirname(f)
    with open(os.path.join(src, f), encoding="utf-8", errors="replace") as text:
        for line in text:
            m = include.match(line)
            if not m:
                continue
            name = m.group(1)
            # As the compiler finds it: beside the file, then by its path
            # below an include folder, else by its name.
            beside = os.path.normpath(os.path.join(folder, name))
            if beside in files:
                target = beside
            else:
                matches = [c for c in files if c.endswith("/" + name) or c == name]
                if not matches:
                    continue  # generated (ui_*.h) or outside src/
                target = matches[0]
            to = os.path.dirname(target)
            if to != folder:
                edges.setdefault((folder, to), []).append(f + " -> " + target)

graph = {}
for (a, b) in edges:
    graph.setdefault(a, set()).add(b)
    graph.setdefault(b, set())

# Tarjan's strongly connected components.
index, low, stack, on, loops, counter = {}, {}, [], set(), [], [0]
def visit(v):
    index[v] = low[v] = counter[0]
    counter[0] += 1
    stack.append(v)
    on.add(v)
    for w in sorted(graph[v]):
        if w not in index:
            visit(w)
            low[v] = min(low[v], low[w])
        elif w in on:
            low[v] = min(low[v], index[w])
    if low[v] == index[v]:
        part = []
        while True:
            w = stack.pop()
            on.discard(w)
            part.append(w)
            if w == v:
                break
        if len(part) > 1:
            loops.append(sorted(part))
sys.setrecursionlimit(10000)
for v in sorted(graph):
    if v not in index:
        visit(v)

if show_edges:
    for (a, b), why in sorted(edges.items()):
        print(f"{a or '.'} -> {b or '.'}  ({len(why)}: {why[0]})")
for part in loops:
    print("loop: " + ", ".join(part))
    for (a, b), why in sorted(edges.items()):
        if a in part and b in part:
            print(f"  {a} -> {b}: " + "; ".join(why[:3]) + (" …" if len(why) > 3 else ""))
if loops:
    sys.exit(1)
print(f"includes: {len(graph)} folders, {len(edges)} links between them, no loop")
