// page: runs the WebAssembly module on the page (index.html). The module
// (web_page.cpp) owns the figure, the keys, the layout, the texts and the
// colours; this script feeds it the browser's keys, buttons and pointer,
// runs its updates at its fixed rate and shows each frame it draws.
"use strict";

(function () {
  const canvas = document.getElementById("frame");
  const notice = document.getElementById("notice");

  // Says in one line why the page cannot run.
  function refuse(text) {
    notice.textContent = text;
    notice.hidden = false;
    canvas.hidden = true;
  }

  if (typeof WebAssembly !== "object" || typeof createVelloran !== "function") {
    refuse("This page needs WebAssembly, which this browser does not have.");
    return;
  }
  createVelloran().then(run, function (why) {
    refuse("The page's WebAssembly module could not be loaded: " + why);
  });

  // The page, once the module is there.
  function run(M) {
    M._web_init();
    M._web_seed(Math.floor(Math.random() * 2147483647));
    const width = M._web_frame_width(), height = M._web_frame_height();
    canvas.width = width;
    canvas.height = height;
    const ctx = canvas.getContext("2d");
    // The module's frame through the palette, as canvas pixels in its memory,
    // which is fixed in size and so never moves.
    const image = new ImageData(new Uint8ClampedArray(M.HEAPU8.buffer, M._web_rgba(), 4 * width * height),
                                width, height);
    const tickMs = 1000 / M._web_ticks_per_second();

    const palette = M.HEAPU8.subarray(M._web_palette(), M._web_palette() + 768);
    const cssColour = (i) => "rgb(" + palette[3 * i] + "," + palette[3 * i + 1] + "," + palette[3 * i + 2] + ")";
    const textColour = cssColour(M._web_text_colour());
    const markColour = cssColour(M._web_mark_colour());
    const frameColour = cssColour(M._web_pane_frame_colour());
    const methodCount = M._web_method_count();
    const panes = [];
    for (let m = 0; m < M._web_pane_count(); m++)
      panes.push({ x: M._web_pane_x(m), y: M._web_pane_y(m), w: M._web_pane_w(m), h: M._web_pane_h(m) });

    // --- Keys -------------------------------------------------------------

    const keyIndex = (code) => M.ccall("web_key_index", "number", ["string"], [code]);
    // The module queues the keys for its updates, which take them in the
    // order they came, however fast; a tap between two updates counts as a
    // press held for one.
    const press = (index) => M._web_set_key(index, 1);
    const release = (index) => M._web_set_key(index, 0);
    const heldByKeyboard = new Map();  // KeyboardEvent.code -> key index

    window.addEventListener("keydown", function (e) {
      // A letter with Ctrl, Alt or Meta is the browser's (Ctrl+R, Ctrl+L,
      // Ctrl+P...); Ctrl with the demo's other keys is the demo's speed-up.
      if ((e.ctrlKey || e.altKey || e.metaKey) && e.code.startsWith("Key"))
        return;
      // The figure list's and the file input's own keys stay theirs.
      if (e.target.closest && e.target.closest("#figures"))
        return;
      const index = keyIndex(e.code);
      if (index < 0) return;
      e.preventDefault();
      if (!heldByKeyboard.has(e.code)) {
        heldByKeyboard.set(e.code, index);
        press(index);
      }
    });
    window.addEventListener("keyup", function (e) {
      const index = heldByKeyboard.get(e.code);
      if (index === undefined) return;
      heldByKeyboard.delete(e.code);
      release(index);
      e.preventDefault();
    });
    // A page that loses the keyboard hears no key go up.
    window.addEventListener("blur", function () {
      heldByKeyboard.clear();
      M._web_release_keys();
      M._web_release();
    });

    // --- Buttons ----------------------------------------------------------

    // Keys a browser keeps for itself (F1 to F4, PageUp, PageDown), and all
    // of them for a touch screen: held while pressed.
    const buttons = document.getElementById("buttons");
    const buttonKeys = [["1", "Digit1"], ["2", "Digit2"], ["3", "Digit3"], ["4", "Digit4"], ["Tab", "Tab"],
      ["PgUp", "PageUp"], ["PgDn", "PageDown"], ["Shift", "ShiftLeft"], ["Ctrl", "ControlLeft"],
      ["F1 joint", "F1"], ["F2 bones", "F2"], ["F3 ribs", "F3"], ["F4 auto", "F4"],
      ["L limit", "KeyL"], ["R restart", "KeyR"], ["P picture", "KeyP"], ["M fill", "KeyM"],
      ["W weights", "KeyW"], ["D ddm", "KeyD"], ["H show weights", "KeyH"], ["I ideal", "KeyI"]];
    for (const [label, code] of buttonKeys) {
      const button = document.createElement("button");
      button.textContent = label;
      button.dataset.code = code;
      const index = keyIndex(code);
      button.addEventListener("pointerdown", (e) => { e.preventDefault(); button.setPointerCapture(e.pointerId); press(index); });
      for (const ended of ["pointerup", "pointercancel"])
        button.addEventListener(ended, () => release(index));
      buttons.appendChild(button);
    }
    buttons.hidden = false;
    document.getElementById("help").hidden = false;

    // --- Figures ----------------------------------------------------------

    // The shipped figures (figures/index.json names them), a file opened or
    // dropped: the module reads each with the native programs' loader, its
    // bytes as they are, and keeps the figure on screen when a file is
    // refused, whose one line shows beside the list. A file larger than the
    // loader takes is refused by its size, before it is read. The list names
    // the figure shown: a file taken gets an entry of its own at the list's
    // end, its figure's name and the file's, which loads it again when
    // chosen.
    const figureList = document.getElementById("figure-list");
    const figureFile = document.getElementById("figure-file");
    const figureProblem = document.getElementById("figure-problem");
    const openedEntry = document.createElement("option");
    openedEntry.value = "";  // no shipped figure has an empty name
    let opened = null;       // {bytes, file} of the last file taken
    // Calls call(nameAt) with the file's name in the module's memory.
    function withName(file, call) {
      const size = M.lengthBytesUTF8(file) + 1, at = M._malloc(size);
      M.stringToUTF8(file, at, size);
      try {
        return call(at);
      } finally {
        M._free(at);
      }
    }
    // The loader's problem, or none, beside the list.
    function showProblem(taken) {
      figureProblem.textContent = taken ? "" : M.UTF8ToString(M._web_figure_problem());
    }
    function loadFigure(bytes, file) {
      const taken = withName(file, function (nameAt) {
        const room = M._web_figure_room(nameAt, bytes.length);
        if (!room) return 0;
        M.HEAPU8.set(bytes, room);
        return M._web_load_figure(nameAt);
      });
      showProblem(taken);
      heldByKeyboard.clear();
      M._web_release_keys();
      return taken;
    }
    function openFile(file) {
      if (!withName(file.name, (nameAt) => M._web_figure_size_taken(nameAt, file.size))) {
        showProblem(0);
        return;
      }
      file.arrayBuffer().then(function (buffer) {
        const bytes = new Uint8Array(buffer);
        if (!loadFigure(bytes, file.name)) return;
        opened = { bytes: bytes, file: file.name };
        openedEntry.textContent = M.UTF8ToString(M._web_figure_name()) + " (" + file.name + ")";
        figureList.appendChild(openedEntry);
        figureList.value = "";
      }, function (why) {
        figureProblem.textContent = file.name + ": cannot read: " + why;
      });
    }
    fetch("figures/index.json").then((r) => r.json()).then(function (names) {
      for (const name of names) {
        const option = document.createElement("option");
        option.value = option.textContent = name;
        figureList.insertBefore(option, opened ? openedEntry : null);
      }
      if (!opened) figureList.value = M.UTF8ToString(M._web_figure_name());
      document.getElementById("figures").hidden = false;
      shown.figuresListed = true;
    });
    figureList.addEventListener("change", function () {
      if (figureList.value === "" && opened) {
        loadFigure(opened.bytes, opened.file);
      } else {
        const file = figureList.value + ".json";
        fetch("figures/" + file).then((r) => r.arrayBuffer())
          .then((buffer) => loadFigure(new Uint8Array(buffer), file));
      }
      canvas.focus();
    });
    figureFile.addEventListener("change", function () {
      if (figureFile.files.length) openFile(figureFile.files[0]);
      figureFile.value = "";
      canvas.focus();
    });
    canvas.addEventListener("dragover", (e) => e.preventDefault());
    canvas.addEventListener("drop", function (e) {
      e.preventDefault();
      if (e.dataTransfer.files.length) openFile(e.dataTransfer.files[0]);
    });

    // --- Dragging a joint -------------------------------------------------

    // Client coordinates to the frame's pixels, whatever size it is shown at.
    function framePoint(e) {
      const box = canvas.getBoundingClientRect();
      return [Math.floor((e.clientX - box.left) * width / box.width),
              Math.floor((e.clientY - box.top) * height / box.height)];
    }
    canvas.addEventListener("pointerdown", function (e) {
      canvas.focus();
      const [x, y] = framePoint(e);
      if (M._web_grab(x, y)) {
        canvas.setPointerCapture(e.pointerId);
        e.preventDefault();
      }
    });
    canvas.addEventListener("pointermove", function (e) {
      const [x, y] = framePoint(e);
      M._web_drag_to(x, y);
    });
    for (const ended of ["pointerup", "pointercancel"])
      canvas.addEventListener(ended, () => M._web_release());

    // --- P: the frame as a PNG --------------------------------------------

    let pictures = 0;
    function savePicture() {
      pictures++;
      const link = document.createElement("a");
      link.download = "velloran-live-" + String(pictures).padStart(3, "0") + ".png";
      link.href = canvas.toDataURL("image/png");
      link.click();
    }

    // --- The loop ---------------------------------------------------------

    // The module's fixed rate, whatever the display's: each animation frame
    // runs the updates that have fallen due since the last one, then draws.
    // After a second or more away (a hidden tab) the backlog is dropped.
    let last = null, due = 0;
    function frame(now) {
      const began = performance.now();
      if (last !== null) due += now - last;
      last = now;
      if (due > 1000) due = tickMs;
      let updates = 0;
      while (due >= tickMs) {
        M._web_update();
        due -= tickMs;
        updates++;
      }
      const drawn = M._web_draw();
      const placed = performance.now();
      if (drawn) show();
      if (M._web_take_snapshot()) savePicture();
      shown.frames++;
      if (shown.firstFrameAt === null) shown.firstFrameAt = performance.now();
      shown.work.push([placed - began, performance.now() - began]);
      if (shown.work.length > WORK_KEPT) shown.work.shift();
      requestAnimationFrame(frame);
    }

    // Boxes around what the script draws over the module's frame (the
    // texts and the marks), with room for their smoothed edges. The font is
    // monospaced: a text of printable ASCII alone, as the status line and
    // the labels are, is as wide as its characters at one advance each,
    // measured once; measuring every text of every frame cost the canvas
    // about as much as taking the frame's changes.
    const TEXT_H = 11, ROOM = 4;
    const ASCII_ONLY = /^[\x20-\x7e]*$/;
    let overlays = null;  // the last frame's boxes; null before the first
    let advance = null;   // one character's width in the font of the texts
    function textBox(text, x, y) {
      if (advance === null) advance = ctx.measureText("0123456789").width / 10;
      const width = ASCII_ONLY.test(text) ? Math.ceil(text.length * advance) : ctx.measureText(text).width;
      return [x - ROOM, y - ROOM, width + 2 * ROOM, TEXT_H + 2 * ROOM];
    }
    function overlayBoxes() {
      const boxes = [textBox(M.UTF8ToString(M._web_status_text()), M._web_status_x(), M._web_status_y())];
      const lines = M._web_label_lines(), labelX = M._web_label_x();
      panes.forEach(function (pane, m) {
        for (let line = 0; line < lines && m < methodCount; line++)
          boxes.push(textBox(M.UTF8ToString(M._web_label_text(m, line)), pane.x + labelX,
                             pane.y + M._web_label_y(line)));
      });
      const reach = M._web_mark_radius() + ROOM;
      for (let i = 0; i < M._web_mark_count(); i++)
        boxes.push([M._web_mark_x(i) - reach, M._web_mark_y(i) - reach, 2 * reach + 1, 2 * reach + 1]);
      return boxes;
    }

    // A drawn frame: the canvas takes the module's frame only where it
    // changed and where the last frame's texts and marks or this frame's
    // lie (the first frame whole), then the marks, the texts and the pane
    // frames are drawn over it, as over the whole frame.
    function show() {
      ctx.font = "11px monospace";
      ctx.textBaseline = "top";
      const boxes = overlayBoxes();
      if (overlays === null) {
        ctx.putImageData(image, 0, 0);
      } else {
        for (let i = 0; i < M._web_changed_count(); i++)
          ctx.putImageData(image, 0, 0, M._web_changed_x(i), M._web_changed_y(i), M._web_changed_w(i),
                           M._web_changed_h(i));
        for (const [x, y, w, h] of overlays.concat(boxes))
          ctx.putImageData(image, 0, 0, x, y, w, h);
      }
      overlays = boxes;
      ctx.strokeStyle = markColour;
      ctx.lineWidth = 2;  // the two circles, of the radius and one more
      const radius = M._web_mark_radius();
      for (let i = 0; i < M._web_mark_count(); i++) {
        ctx.beginPath();
        ctx.arc(M._web_mark_x(i) + 0.5, M._web_mark_y(i) + 0.5, radius + 0.5, 0, 2 * Math.PI);
        ctx.stroke();
      }
      // The texts in place of the library's 8x8 font, at its places.
      ctx.fillStyle = textColour;
      ctx.fillText(M.UTF8ToString(M._web_status_text()), M._web_status_x(), M._web_status_y());
      const lines = M._web_label_lines(), labelX = M._web_label_x();
      panes.forEach(function (pane, m) {
        for (let line = 0; line < lines && m < methodCount; line++)
          ctx.fillText(M.UTF8ToString(M._web_label_text(m, line)), pane.x + labelX, pane.y + M._web_label_y(line));
        ctx.strokeStyle = frameColour;
        ctx.lineWidth = 1;
        ctx.strokeRect(pane.x + 0.5, pane.y + 0.5, pane.w - 1, pane.h - 1);
      });
    }

    // What the page shows, as the module gave it for the last frame drawn:
    // for the browser tests and the bench.
    const WORK_KEPT = 2000;
    const shown = window.velloranPage = {
      frames: 0,
      firstFrameAt: null,  // ms from the start of the page's load
      work: [],            // [module, whole] ms of the last frames: updates and drawing, then with the canvas
      panes: panes,
      figuresListed: false,  // the list of shipped figures is filled in
      figure: () => M.UTF8ToString(M._web_figure_name()),
      bones: () => M._web_bone_count(),
      problem: () => figureProblem.textContent,
      status: () => M.UTF8ToString(M._web_status_text()),
      // Each pane's label lines that hold text: the third only with a fill.
      labels: () => panes.slice(0, methodCount).map((pane, m) =>
        Array.from({ length: M._web_label_lines() }, (_, line) => M.UTF8ToString(M._web_label_text(m, line)))
          .filter((text) => text !== "")),
      marks: () => Array.from({ length: M._web_mark_count() }, (_, i) => [M._web_mark_x(i), M._web_mark_y(i)]),
      // The last frame drawn again over the whole canvas, as the first is.
      showWhole: () => { overlays = null; show(); },
    };

    canvas.focus();
    requestAnimationFrame(frame);
  }
})();
