"""The README and the pages in docs/ as a reader follows them: every relative
link and picture resolves, down to the heading an #anchor names; every
script that a code block or a code span runs is there, and runnable as
written when it stands first on its command line; every page opens with a
list of its sections. The checks run first on small pages made to break
each rule, so that a checker that finds nothing cannot pass."""

import glob
import os
import re

import pytest

from demo_harness import ROOT

FENCE = re.compile(r"^```[^\n]*\n(.*?)^```[ \t]*$", re.M | re.S)
SPAN = re.compile(r"`([^`]+)`")
LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)(?:\s+\"[^\"]*\")?\)")
HEADING = re.compile(r"^(#{1,6})[ \t]+(.+?)[ \t]*#*[ \t]*$", re.M)
# A script of this tree: what a reader can run from the top of a checkout.
SCRIPT = re.compile(r"^(?:\./)?((?:tools|bench|src|dist|tests|\.ci)/[\w./-]+\.(?:py|sh))$")
INTERPRETERS = {"python3", "/usr/bin/python3", "bash", "sh"}
ASSIGNMENT = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*=")


def pages(top):
    return [os.path.join(top, "README.md")] + sorted(glob.glob(os.path.join(top, "docs", "*.md")))


def slug(heading):
    """The anchor a heading gets where Markdown is shown (GitHub's rule:
    lower case, marks and punctuation dropped, blanks made hyphens)."""
    text = re.sub(r"[`*_]|\[([^\]]*)\]\([^)]*\)", lambda m: m.group(1) or "", heading)
    return re.sub(r"[^\w\- ]", "", text.strip().lower()).replace(" ", "-")


def anchors(text):
    """Every anchor a page's headings give, repeats numbered as shown."""
    seen = {}
    found = set()
    for _, heading in HEADING.findall(FENCE.sub("", text)):
        base = slug(heading)
        n = seen.get(base, 0)
        seen[base] = n + 1
        found.add(base if n == 0 else "%s-%d" % (base, n))
    return found


def prose(text):
    """The text outside code, where links are links."""
    return SPAN.sub("", FENCE.sub("", text))


def code(text):
    """Each command line of the code blocks, and each code span that gives
    one (a span of a name alone only names a file)."""
    lines = []
    for block in FENCE.findall(text):
        lines += block.splitlines()
    spans = [s.replace("\n", " ").strip() for s in SPAN.findall(FENCE.sub("", text))]
    return lines + [s for s in spans if len(s.split()) > 1]


def commands(line):
    """The words of each command on a line, comments, prompts, variable
    settings and `sudo` left out."""
    line = line.split(" #", 1)[0].strip()
    if line.startswith("#"):
        return
    for part in re.split(r"&&|\|\||[;|]|\$\(", line):
        words = part.replace(")", " ").split()
        while words and (ASSIGNMENT.match(words[0]) or words[0] in ("$", "sudo", "command", "-v")):
            words = words[1:]
        if words:
            yield words


def problems(top):
    """Each broken link and unrunnable script in the pages under top."""
    found = []
    texts = {}
    for page in pages(top):
        with open(page, encoding="utf-8") as f:
            texts[page] = f.read()
    for page, text in texts.items():
        name = os.path.relpath(page, top)
        for target in LINK.findall(prose(text)):
            if re.match(r"^[a-z][a-z0-9+.-]*:", target):
                continue
            path, _, anchor = target.partition("#")
            linked = os.path.normpath(os.path.join(os.path.dirname(page), path)) if path else page
            if not os.path.exists(linked):
                found.append("%s: the link %s finds no file" % (name, target))
            elif anchor:
                if linked not in texts and not linked.endswith(".md"):
                    found.append("%s: the link %s names an anchor in a file with no headings" % (name, target))
                    continue
                if linked not in texts:
                    with open(linked, encoding="utf-8") as f:
                        texts[linked] = f.read()
                if anchor not in anchors(texts[linked]):
                    found.append("%s: the link %s finds no such heading" % (name, target))
        for line in code(text):
            for words in commands(line):
                interpreted = words[0] in INTERPRETERS and len(words) > 1
                script = SCRIPT.match(words[1] if interpreted else words[0])
                if not script:
                    continue
                path = os.path.join(top, script.group(1))
                if not os.path.isfile(path):
                    found.append("%s: `%s` runs %s, which is not there" % (name, line, script.group(1)))
                elif not interpreted and not os.access(path, os.X_OK):
                    found.append("%s: `%s` runs %s, which is not executable" % (name, line, script.group(1)))
    return found


def missing_contents(top):
    """Each docs page whose opening list does not link every one of its
    sections."""
    found = []
    for page in pages(top)[1:]:
        with open(page, encoding="utf-8") as f:
            text = f.read()
        body = FENCE.sub("", text)
        sections = [slug(h) for level, h in HEADING.findall(body) if len(level) == 2]
        first = re.search(r"^## ", body, re.M)
        listed = set(re.findall(r"^- \[[^\]]+\]\(#([^)]+)\)", body[:first.start()] if first else body, re.M))
        if not sections or set(sections) - listed:
            found.append("%s: the contents list lacks %s" % (os.path.relpath(page, top),
                                                             sorted(set(sections) - listed) or "every section"))
    return found


def write(top, name, text, mode=0o644):
    path = os.path.join(top, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    os.chmod(path, mode)


GOOD_PAGE = "# A page\n\n- [One](#one)\n- [Two, and more](#two-and-more)\n\n## One\n\n## Two, and more\n"

# (what the README holds, what the broken rule is reported as)
BROKEN = [
    ("[a page](docs/gone.md)", "finds no file"),
    ("[a section](docs/page.md#three)", "finds no such heading"),
    ("![a picture](docs/missing.png)", "finds no file"),
    ("```sh\nmake x && tools/plain.py out/\n```", "not executable"),
    ("Run `tools/gone.sh --all` first.", "not there"),
    ("```sh\n/usr/bin/python3 tools/gone.py\n```", "not there"),
]


@pytest.mark.parametrize("readme,report", BROKEN)
def test_a_broken_page_is_reported(tmp_path, readme, report):
    top = str(tmp_path)
    write(top, "docs/page.md", GOOD_PAGE)
    write(top, "tools/plain.py", "print()\n")
    write(top, "README.md", "# Top\n\n[ok](docs/page.md#two-and-more)\n\n%s\n" % readme)
    found = problems(top)
    assert len(found) == 1 and report in found[0], found


def test_a_sound_page_passes_and_a_page_without_contents_is_reported(tmp_path):
    top = str(tmp_path)
    write(top, "docs/page.md", GOOD_PAGE)
    write(top, "tools/run.py", "#!/usr/bin/python3\n", 0o755)
    write(top, "tools/named.py", "print()\n")
    write(top, "README.md", "[a](docs/page.md#one) [b](#top) [c](https://example.org/x)\n\n# Top\n\n"
                            "```sh\nFOO=1 tools/run.py --x && python3 tools/run.py\n```\n"
                            "`$(command -v sudo) tools/run.py` and `tools/run.py`, beside `tools/named.py`\n")
    assert problems(top) == []
    assert missing_contents(top) == []
    write(top, "docs/other.md", "# Other\n\n- [One](#one)\n\n## One\n\n## Two\n")
    assert missing_contents(top) == ["docs/other.md: the contents list lacks ['two']"]


def test_every_link_resolves_and_every_script_named_runs():
    assert problems(ROOT) == []


def test_every_page_opens_with_its_contents():
    assert len(pages(ROOT)) > 1
    assert missing_contents(ROOT) == []
