"""Start-up's two uses of the tick counter in the real demo: the random seed
is the counter as the mode dialog closes, and the first pass after the help
screen owes no updates however long the help screen stayed."""

import os

from demo_harness import GREEN, fail, prompt_shown, wait_until

MODE = "640x480"
# Prompt changes to wait through on the help screen: 32 ticks each, so eight
# keep it up for 256 ticks, about 3.7 s, at the least.
PROMPT_CHANGES = 8
# Updates the figure may move while the arrow that leaves the help screen is
# held until the first frame is seen. A catch-up would run all the ticks since
# start-up (over 256) in the first pass; honest passes run one per tick, and
# even a slow machine shows the frame well within a second (70 ticks).
MAX_UPDATES = 120
PX_PER_UPDATE = 2     # Ctrl and Shift with an arrow


def read_seed_record(path):
    """The probe's lines as (kind, first number, second number)."""
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return [(kind, int(a), int(b)) for kind, a, b in (line.split() for line in f)]


def test_seed_is_the_counter_as_the_dialog_closes(start_demo, tool_path, tmp_path):
    """srandom gets retrace_count as it stood when the mode dialog closed."""
    record = str(tmp_path / "seed.txt")
    demo = start_demo(split_stderr=True, extra_env={
        "LD_PRELOAD": tool_path("seed_probe"), "SEED_PROBE_OUT": record})
    demo.open_help(mode=MODE)
    lines = read_seed_record(record)
    closed = [(i, ticks) for i, (kind, chosen, ticks) in enumerate(lines)
              if kind == "D" and chosen]
    if len(closed) != 1:
        fail("the probe should see the dialog close once; it recorded %r" % lines)
    after, closed_at = closed[0]
    seeds = [(seed, ticks) for kind, seed, ticks in lines[after + 1:] if kind == "S"]
    if not seeds:
        fail("srandom was not called after the dialog closed; the probe recorded %r" % lines)
    # The counter may tick between the dialog's return and the call, never back.
    seed, called_at = seeds[0]
    if not closed_at <= seed <= called_at:
        fail("the seed is %d; the counter read %d as the dialog closed and %d at srandom"
             % (seed, closed_at, called_at))
    # The probe writes to its file only (Xlib's own warnings go to standard error).
    if demo.quit() != 0 or demo.output():
        fail("with the probe the demo should end with status 0 and print nothing; "
             "it printed %r" % demo.output())


def left_edge(image):
    """x of the leftmost pixel of the selected (green) bone, None if none shows."""
    pixels = image.where(GREEN)
    return min(x for x, _ in pixels) if pixels else None


def test_first_pass_after_a_long_help_screen_runs_no_catch_up(start_demo):
    """An arrow that leaves a long help screen moves the figure a few updates,
    not one for every tick the help screen stayed."""
    # Where the figure starts, from a demo that left the help screen at once.
    reference = start_demo()
    start_x = left_edge(reference.start(mode=MODE))
    reference.kill()

    demo = start_demo()
    demo.open_help(mode=MODE)
    # Let the counter run on while the help screen waits, timed by its prompt.
    seen = {"shown": None, "changes": 0}

    def prompt_changed_enough():
        shown = prompt_shown(demo.screenshot())
        if seen["shown"] is not None and shown != seen["shown"]:
            seen["changes"] += 1
        seen["shown"] = shown
        return seen["changes"] >= PROMPT_CHANGES
    wait_until(prompt_changed_enough, "%d changes of the help prompt" % PROMPT_CHANGES)

    # Ctrl and Shift alone leave the help screen up; the arrow ends it and is
    # held until the first frame shows, so every update of the first passes
    # moves the figure.
    demo.key_down("Control_L", "Shift_L")
    try:
        demo.key_down("Right")
        try:
            first = demo.wait_for_frame()
        finally:
            demo.key_up("Right")
    finally:
        demo.key_up("Control_L", "Shift_L")
    moved = demo.wait_until_still()
    end_x = left_edge(moved)
    if end_x is None:
        fail("the selected bone left the window: the first pass after the help screen "
             "caught up on the ticks it stayed", ("first", first), ("moved", moved))
    updates = (end_x - start_x) / PX_PER_UPDATE
    if not 0 <= updates <= MAX_UPDATES:
        fail("leaving the help screen with the arrow held moved the bone by %d px, %g updates; "
             "expected at most %d: no catch-up for the time the help screen stayed"
             % (end_x - start_x, updates, MAX_UPDATES), ("first", first), ("moved", moved))
