#!/usr/bin/env python3
"""Turns CMake's --graphviz output into the architecture page's library diagram.

Keeps the libraries (and the application's executable) of the layers the page
describes, grouped by layer, and drops tests, benchmarks, fuzz targets, the
stand-in tools and system libraries. Nodes and edges are sorted by name so that
the same build gives the same bytes whatever order CMake walked its targets in.

usage: libraries_dot.py SOURCE_DIR CMAKE_GRAPHVIZ_DOT > libraries.dot
"""
import pathlib
import re
import sys

# (cluster, label, folder prefixes) from the top of the application down to the
# platform; the first match wins, so the engine's own layers come before "shared/".
LAYERS = [
    ("app", "app/: the guide application", ["app/"]),
    ("kit", "TSMapsFramework/: the map kit", ["TSMapsFramework/"]),
    ("maptools", "maptools/: map packages and catalog", ["maptools/"]),
    ("interface", "shared/vxcc/interface/: the flat interface", ["shared/vxcc/interface/"]),
    ("state", "shared/vxcc/state/: the engine state", ["shared/vxcc/state/"]),
    ("base", "shared/vxcc/base/: the engine base", ["shared/vxcc/base/"]),
    ("engine", "shared/vxcc/: the engine areas", ["shared/vxcc/"]),
    ("platform", "platform/: the platform layer", ["platform/"]),
]
# Drawn top to bottom in this order.
ORDER = ["app", "kit", "maptools", "interface", "engine", "state", "base", "platform"]

TARGET = re.compile(r"^\s*(?:ypk_library|add_library|ypk_executable|add_executable)\(\s*([A-Za-z0-9_]+)", re.M)
NODE = re.compile(r'^\s*"(node\d+)" \[ label = "([^"]+)", shape = (\w+) \];', re.M)
EDGE = re.compile(r'^\s*"(node\d+)" -> "(node\d+)"', re.M)


def layer_of(folder):
    for key, _, prefixes in LAYERS:
        if any(folder.startswith(p) for p in prefixes):
            return key
    return None


def project_targets(source):
    """Maps each target the kept layers declare to its layer."""
    targets = {}
    for root in ("app", "TSMapsFramework", "maptools", "shared", "platform"):
        for lists in sorted((source / root).rglob("CMakeLists.txt")):
            folder = lists.parent.relative_to(source).as_posix() + "/"
            layer = layer_of(folder)
            for name in TARGET.findall(lists.read_text()):
                targets[name] = layer
    return targets


def link_graph(graph, wanted):
    """Reads CMake's --graphviz output: the wanted targets it holds, which of them are
    executables, and the links between them as (from, to) pairs."""
    names = {}
    executables = set()
    for node, label, shape in NODE.findall(graph):
        if label in wanted:
            names[node] = label
            if shape == "egg":
                executables.add(label)
    edges = set()
    for src, dst in EDGE.findall(graph):
        a, b = names.get(src), names.get(dst)
        if a and b and a != b:
            edges.add((a, b))
    return set(names.values()), executables, edges


def main():
    source = pathlib.Path(sys.argv[1])
    graph = pathlib.Path(sys.argv[2]).read_text()
    targets = project_targets(source)

    found, executables, links = link_graph(graph, targets)
    # Of the executables only the application's own: the others are tools and demos.
    keep = {n for n in found if n not in executables or targets[n] == "app"}
    edges = {(a, b) for a, b in links if a in keep and b in keep}

    out = ["digraph libraries {",
           '  graph [rankdir = TB, nodesep = 0.15, ranksep = 0.6, fontname = "DejaVu Sans", fontsize = 12];',
           '  node [shape = box, style = "rounded,filled", fillcolor = white, fontname = "DejaVu Sans", fontsize = 10, height = 0.3];',
           '  edge [color = "#00000060", arrowsize = 0.5];']
    labels = {key: label for key, label, _ in LAYERS}
    for key in ORDER:
        members = sorted(n for n in keep if targets[n] == key)
        if not members:
            continue
        out.append(f"  subgraph cluster_{key} {{")
        out.append(f'    label = "{labels[key]}"; labeljust = l; style = "rounded,filled"; fillcolor = "#f2f2f2"; color = "#999999";')
        for n in members:
            shape = ', shape = ellipse' if n in executables else ''
            out.append(f'    "{n}" [label = "{n}"{shape}];')
        out.append("  }")
    for a, b in sorted(edges):
        out.append(f'  "{a}" -> "{b}";')
    out.append("}")
    print("\n".join(out))


if __name__ == "__main__":
    main()
