"""velloran-import as a user runs it: the listing, a limb written as a
figure file, the comparison of that limb with its own weights and sprite,
and a table of bad rigs, each refused with one line naming the file and the
place, status 2, and nothing written. The bad rigs are the fixtures of
tests/rig with one thing broken."""

import csv
import json
import os
import shutil
import subprocess

import pytest
from PIL import Image

FIXTURES = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "rig")


def run(tool_path, *args):
    return subprocess.run([tool_path("velloran-import")] + list(args), capture_output=True, text=True, timeout=60)


def copy_format(tmp_path, folder):
    """A copy of one format's fixture folder, to break."""
    target = tmp_path / folder
    shutil.copytree(os.path.join(FIXTURES, folder), target)
    return target


def test_lists_the_meshes_and_writes_nothing(tool_path, tmp_path):
    folder = copy_format(tmp_path, "godot")
    before = sorted(os.listdir(folder))
    result = run(tool_path, str(folder / "arm.tscn"))
    assert result.returncode == 0, result.stderr
    assert result.stdout == "Arm: 12 vertices, 10 triangles, chain Shoulder/Upper > Lower > Hand\n"
    assert sorted(os.listdir(folder)) == before


def test_writes_the_limb_with_its_sprite(tool_path, tmp_path):
    folder = copy_format(tmp_path, "spine")
    out = tmp_path / "arm.json"
    result = run(tool_path, str(folder / "arm.json"), "--mesh", "arm", str(out))
    assert result.returncode == 0, result.stderr
    figure = json.loads(out.read_text())
    assert figure["format"] == "velloran-figure 2"
    assert figure["name"] == "arm"
    assert len(figure["joints"]) == 4 and len(figure["outline"]) == 12
    assert len(figure["mesh"]["vertices"]) == 12 and len(figure["mesh"]["triangles"]) == 10
    assert figure["texture"] == "spine/arm.png"
    assert (tmp_path / figure["texture"]).is_file()


def test_the_comparison_of_a_limb_takes_its_weights_and_its_sprite(tool_path, tmp_path):
    """Every format's limb: the file's methods' rows, their sheet, the
    weights' rows by kind, and the sprite's sheet and GIF in the sprite's
    own colours, from palette entry 194 on."""
    for folder, rig, mesh in (("godot", "arm.tscn", "Arm"), ("spine", "arm.json", "arm"),
                              ("dragonbones", "arm_ske.json", "arm")):
        source = copy_format(tmp_path, folder)
        figure = tmp_path / (folder + ".json")
        assert run(tool_path, str(source / rig), "--mesh", mesh, str(figure)).returncode == 0
        out = tmp_path / (folder + "-out")
        result = subprocess.run([tool_path("velloran-compare"), "--figure", str(figure), str(out)],
                                capture_output=True, text=True, timeout=120)
        assert result.returncode == 0, (folder, result.stderr)
        assert {"sheet-file.png", "sheet-sprite.png"} <= set(os.listdir(out)), folder
        with open(out / "poses.csv", newline="") as table:
            methods = {row["method"] for row in csv.DictReader(table)}
        assert {"lbs-file", "dqs-file", "cor-file", "ddm-file", "lbs-heat", "demo"} <= methods, folder
        weights = (out / "weights.csv").read_text().splitlines()
        assert weights[0].startswith("weights,vertex,bone1"), folder
        kinds = [row.split(",")[0] for row in weights[1:]]
        assert kinds.count("heat") == kinds.count("file") > 0 and kinds[0] == "zones", folder
        for name in ("sheet-sprite.png", "sweep.gif"):
            with Image.open(out / name) as image:
                used = {index for count, index in image.getcolors(256)}
            assert any(index >= 194 for index in used), (folder, name)


def break_json(path, change):
    data = json.loads(path.read_text())
    change(data)
    path.write_text(json.dumps(data))


def spine_mesh(data):
    return data["skins"][0]["attachments"]["arm"]["arm"]


def dragonbones_mesh(data):
    return data["armature"][0]["skin"][0]["slot"][0]["display"][0]


def vertex_on_no_chain_bone(data):
    """The first vertex's two weights moved onto a bone beside the chain,
    which is dropped (the root, above the chain, would fold onto it)."""
    data["bones"].append({"name": "tail", "parent": "root", "length": 3, "x": -20})
    v = spine_mesh(data)["vertices"]
    # Vertex 1: count 2, then (bone, x, y, weight) twice.
    v[1] = 4
    v[5] = 4


def two_pieces(data):
    mesh = dragonbones_mesh(data)
    # The top two quads and the bottom one: the middle two are gone.
    mesh["triangles"] = mesh["triangles"][:12] + mesh["triangles"][24:]


def sheared(data):
    data["bones"][2]["shearX"] = 10


def set_text(path, old, new):
    text = path.read_text()
    assert old in text
    path.write_text(text.replace(old, new))


BAD_RIGS = [
    # (name, folder, file, options, the break, words the one line holds)
    ("no_such_mesh", "godot", "arm.tscn", ["--mesh", "Leg"], None,
     ["arm.tscn: no mesh Leg; it has Arm"]),
    ("a_chain_that_does_not_join", "godot", "arm.tscn", ["--mesh", "Arm", "--chain", "Upper,Hand"], None,
     ["--chain: Hand starts 10 from the end of Upper"]),
    ("a_vertex_left_with_no_weight", "spine", "arm.json", ["--mesh", "arm"], vertex_on_no_chain_bone,
     ["vertex 1 has no weight on the chain"]),
    ("a_mesh_in_two_pieces", "dragonbones", "arm_ske.json", ["--mesh", "arm"], two_pieces,
     ["2 pieces"]),
    ("a_sheared_bone", "spine", "arm.json", ["--mesh", "arm"], sheared,
     ["bone lower: shear is not taken"]),
    ("a_scene_cut_short", "godot", "arm.tscn", ["--mesh", "Arm"],
     lambda path: set_text(path, "bones = [", "bones = [\"Shoulder\", PackedFloat32Array(0, "),
     ["arm.tscn:"]),
    ("not_a_rig", "spine", "arm.atlas", [], None,
     ["arm.atlas: not a Godot scene"]),
]


@pytest.mark.parametrize("name, folder, file, options, broken, words", BAD_RIGS, ids=[r[0] for r in BAD_RIGS])
def test_a_bad_rig_is_one_line_and_nothing_written(tool_path, tmp_path, name, folder, file, options, broken, words):
    target = copy_format(tmp_path, folder)
    rig = target / file
    if broken is not None:
        if file.endswith(".json"):
            break_json(rig, broken)
        else:
            broken(rig)
    out = tmp_path / "out" / "limb.json"
    out.parent.mkdir()
    result = run(tool_path, str(rig), *options, *([str(out)] if options else []))
    assert result.returncode == 2, result.stderr
    lines = result.stderr.splitlines()
    assert len(lines) == 1, result.stderr
    assert lines[0].startswith("velloran-import: " + str(rig)), lines[0]
    for word in words:
        assert word in lines[0], lines[0]
    assert os.listdir(out.parent) == []
