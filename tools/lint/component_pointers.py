#!/usr/bin/env python3
"""Fails on a raw pointer member to an object or a component: a stored pointer to one is a `Ref<T>`, which tests false
once its target is destroyed, where a raw pointer dangles.

A component is a class that derives, through any number of steps, from `Component`. A member is a declaration in a
class body of the form `Type* name;` or `Type* name = nullptr;` (or `{}`), with Type such a class or a base of one: a
pointer to an interface that a component implements, or to a class that a component derives from, may point at a
component too. The engine is read for its classes but not checked: its draw lists, passes and physics entries point at
components for one frame, or are owned by the component they point at.
"""
import re
import sys
from pathlib import Path

ROOTS = ("src", "apps", "tools")
UNCHECKED = ("src/engine/",)
CLASS = re.compile(r"\b(?:class|struct)\s+(\w+)(?:\s+final)?\s*:\s*([^{;]*)\{")
BASE = re.compile(r"(?:public|protected|private)?\s*(?:virtual\s+)?((?:\w+::)*\w+)\s*(?:<[^{]*?>)?\s*(?:,|$)")
MEMBER = re.compile(r"^[ \t]+(?:const[ \t]+)?((?:\w+::)*(\w+))[ \t]*\*[ \t]*(\w+)[ \t]*(?:=[ \t]*nullptr[ \t]*|\{\})?;",
                    re.MULTILINE)


def sources():
    for root in ROOTS:
        yield from sorted(f for f in Path(root).rglob("*") if f.suffix in (".h", ".cpp"))


def strip_comments(text):
    return re.sub(r"//[^\n]*", "", text)


def class_bases(texts):
    bases = {}
    for text in texts.values():
        for match in CLASS.finditer(text):
            names = [b.split("::")[-1] for b in BASE.findall(match.group(2).strip())]
            bases.setdefault(match.group(1), set()).update(names)
    return bases


def component_names(bases):
    components = {"Component"}
    grown = True
    while grown:
        grown = False
        for name, parents in bases.items():
            if name not in components and parents & components:
                components.add(name)
                grown = True
    return components


def pointee_names(bases):
    """The objects, the components, and every class that one of them derives from."""
    names = component_names(bases) | {"Object"}
    pending = list(names)
    while pending:
        for parent in bases.get(pending.pop(), ()):
            if parent not in names:
                names.add(parent)
                pending.append(parent)
    return names


def class_depth(text, position):
    """Whether the position lies directly in a class body rather than a function's."""
    stack = []
    for match in re.finditer(r"[{}]", text[:position]):
        if match.group() == "{":
            head = text[max(0, match.start() - 200):match.start()]
            last = re.split(r"[;{}]", head)[-1]
            stack.append(bool(re.search(r"\b(class|struct)\b", last)) and "(" not in last.split(":")[0])
        elif stack:
            stack.pop()
    return bool(stack) and stack[-1]


def main():
    texts = {f: strip_comments(f.read_text()) for f in sources()}
    pointees = pointee_names(class_bases(texts))
    faults = []
    for file, text in texts.items():
        if str(file).startswith(UNCHECKED):
            continue
        for match in MEMBER.finditer(text):
            if match.group(2) in pointees and class_depth(text, match.start()):
                line = text.count("\n", 0, match.start()) + 1
                faults.append(f"{file}:{line}: `{match.group(3)}` holds a {match.group(1)}, which may be an object or a "
                              f"component, by a raw pointer; hold it by Ref<{match.group(1)}>")
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
