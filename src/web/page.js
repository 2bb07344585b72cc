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
      // The figure and mesh lists' and the file input's own keys stay theirs.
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

    // --- Figures ---------------------------------------------------------

    // The shipped figures (figures/index.json names them), a file opened or
    // dropped: the module reads each with the native programs' loader, its
    // bytes as they are, and keeps the figure on screen when a file is
    // refused, whose one line shows beside the list. A file larger than the
    // loader takes is refused by its size, before it is read. The list names
    // the figure shown: a file taken gets an entry of its own at the list's
    // end, its figure's name and the file's, which loads it again when
    // chosen.
    //
    // A rig of the animators' editors (a Godot scene, a DragonBones or Spine
    // file) is opened with the files beside it, picked or dropped together:
    // its atlas and its PNG, as a figure file's PNG is. They are laid side
    // by side in the module's files, where its readers find them. A rig with
    // more than one mesh on a chain of bones has them listed, as
    // velloran-import lists them, for the user to choose one. Files opened
    // without a rig or figure among them (a PNG that a line said was
    // missing) join the last one opened, which is opened again with them.
    const figureList = document.getElementById("figure-list");
    const figureFile = document.getElementById("figure-file");
    const figureProblem = document.getElementById("figure-problem");
    const meshChoice = document.getElementById("mesh-choice");
    const meshList = document.getElementById("mesh-list");
    const openedEntry = document.createElement("option");
    openedEntry.value = "";  // no shipped figure has an empty name
    // The files of each opening lie in a folder of their own in the module's
    // files, the current folder while it is read. An opening is {dir, load}:
    // its folder, and what opens it (again).
    let opened = null;   // the last opening taken, which the list's entry opens again
    let attempt = null;  // the last one tried, taken or not, which companions join
    let openings = 0;
    // The files of every opening but the one taken and the last tried
    // given back.
    function giveBack() {
      for (const dir of M.FS.readdir("/"))
        if (/^opening-/.test(dir) && (!opened || "/" + dir !== opened.dir) && (!attempt || "/" + dir !== attempt.dir)) {
          for (const name of M.FS.readdir("/" + dir))
            if (name !== "." && name !== "..") M.FS.unlink("/" + dir + "/" + name);
          M.FS.rmdir("/" + dir);
        }
    }
    // An opening taken: the list's entry opens it.
    function keepOpening(entry) {
      opened = entry;
      giveBack();
    }
    // Runs the opening in its folder.
    function load(entry) {
      M.FS.chdir(entry.dir);
      return entry.load();
    }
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
    function showProblem() {
      figureProblem.textContent = M.UTF8ToString(M._web_figure_problem());
    }
    // After a figure was shown or refused: the keys let go, as the figure's
    // start state has them, and the whole frame given to the canvas, whose
    // palette may have changed with the sprite.
    function opening(taken) {
      heldByKeyboard.clear();
      M._web_release_keys();
      overlays = null;
      return taken;
    }

    // The waiting figure's texture decoded by the browser, its pixels as
    // they are stored: not premultiplied by alpha, and no colour profile
    // applied, as the native programs' PNG addon reads them.
    async function decodePng(bytes) {
      if (typeof ImageDecoder === "function") {
        const decoder = new ImageDecoder({ data: bytes, type: "image/png", premultiplyAlpha: "none",
                                           colorSpaceConversion: "none" });
        const frame = (await decoder.decode()).image;
        try {
          const w = frame.codedWidth, h = frame.codedHeight;
          const pixels = new Uint8Array(4 * w * h);
          const format = frame.format;
          const direct = format === "RGBA" || format === "RGBX" || format === "BGRA" || format === "BGRX";
          await frame.copyTo(pixels, direct ? {} : { format: "RGBA" });
          const blueFirst = format === "BGRA" || format === "BGRX", opaque = format === "RGBX" || format === "BGRX";
          for (let i = 0; i < pixels.length && (blueFirst || opaque); i += 4) {
            if (blueFirst) [pixels[i], pixels[i + 2]] = [pixels[i + 2], pixels[i]];
            if (opaque) pixels[i + 3] = 255;
          }
          return { w: w, h: h, pixels: pixels };
        } finally {
          frame.close();
          decoder.close();
        }
      }
      // Elsewhere a canvas's: its pixels of partial alpha may be a level off.
      const bitmap = await createImageBitmap(new Blob([bytes], { type: "image/png" }),
                                             { premultiplyAlpha: "none", colorSpaceConversion: "none" });
      const scratch = new OffscreenCanvas(bitmap.width, bitmap.height).getContext("2d");
      scratch.drawImage(bitmap, 0, 0);
      const data = scratch.getImageData(0, 0, bitmap.width, bitmap.height).data;
      return { w: bitmap.width, h: bitmap.height, pixels: new Uint8Array(data.buffer) };
    }

    // The module's answer to a figure read: shown (1), or waiting for its
    // texture (2), which is decoded and handed over; a PNG the browser
    // cannot decode leaves the figure without its sprite, as natively.
    // Resolves to whether the figure was taken.
    async function finishOpening(taken) {
      if (taken !== 2) {
        showProblem();
        return opening(taken);
      }
      const texture = M.UTF8ToString(M._web_opened_texture());
      let image = null, why = "";
      try {
        image = await decodePng(M.FS.readFile(texture));
      } catch (error) {
        why = texture + ": cannot read the sprite";
      }
      const room = image ? M._web_texture_room(image.w, image.h) : 0;
      if (room) M.HEAPU8.set(image.pixels, room);
      taken = M._web_show_opened();
      showProblem();
      if (taken && why) figureProblem.textContent = why;
      return opening(taken);
    }

    function loadFigure(bytes, file) {
      const taken = withName(file, function (nameAt) {
        const room = M._web_figure_room(nameAt, bytes.length);
        if (!room) return 0;
        M.HEAPU8.set(bytes, room);
        return M._web_load_figure(nameAt);
      });
      return finishOpening(taken);
    }
    // The opened figure's entry at the list's end, chosen.
    function listOpened(file) {
      openedEntry.textContent = M.UTF8ToString(M._web_figure_name()) + " (" + file + ")";
      figureList.appendChild(openedEntry);
      figureList.value = "";
    }
    // A figure file, its bytes kept for the list's entry.
    function openFigure(file, entry) {
      if (!withName(file.name, (nameAt) => M._web_figure_size_taken(nameAt, file.size))) {
        showProblem();
        return;
      }
      file.arrayBuffer().then(async function (buffer) {
        const bytes = new Uint8Array(buffer);
        entry.load = () => loadFigure(bytes, file.name);
        if (!await entry.load()) return;
        keepOpening(entry);
        listOpened(file.name);
      }, function (why) {
        figureProblem.textContent = file.name + ": cannot read: " + why;
      });
    }
    // The listed mesh k of the rig the module read, shown.
    async function loadMesh(file, k, dir) {
      meshChoice.hidden = true;
      if (!await finishOpening(M._web_load_rig_mesh(k))) return 0;
      keepOpening({ dir: dir, load: () => openRig(file, dir, k) });
      listOpened(file);
      return 1;
    }
    // The rig read from its folder; its one mesh shown, or the user asked
    // which (mesh, where known already, is shown).
    function openRig(file, dir, mesh) {
      const count = withName(file, (nameAt) => M._web_read_rig(nameAt));
      meshChoice.hidden = true;
      if (count === 0) {
        showProblem();
        return Promise.resolve(0);
      }
      if (count === 1 || mesh !== undefined) return loadMesh(file, mesh || 0, dir);
      meshList.replaceChildren();
      const prompt = document.createElement("option");
      prompt.textContent = "which mesh?";
      prompt.disabled = true;
      meshList.appendChild(prompt);
      for (let k = 0; k < count; k++) {
        const option = document.createElement("option");
        option.value = String(k);
        option.textContent = M.UTF8ToString(M._web_rig_mesh_line(k));
        meshList.appendChild(option);
      }
      meshList.selectedIndex = 0;
      meshList.dataset.rig = file;
      meshList.dataset.dir = dir;
      figureProblem.textContent = "";
      meshChoice.hidden = false;
      return Promise.resolve(0);
    }
    meshList.addEventListener("change", function () {
      M.FS.chdir(meshList.dataset.dir);
      loadMesh(meshList.dataset.rig, Number(meshList.value), meshList.dataset.dir);
      canvas.focus();
    });

    // Companions of a rig or a figure, which are not opened themselves.
    const besides = (name) => /\.(png|atlas)$|_tex\.json$|^project\.godot$/i.test(name);
    // A JSON file the rig readers take rather than the figure loader: one
    // without the figure's format that names a DragonBones armature or a
    // Spine skeleton near its start.
    async function jsonRig(file) {
      const head = await file.slice(0, 1 << 16).text();
      return !/"velloran-figure/.test(head) && /"(armature|skeleton)"\s*:/.test(head);
    }
    // Files picked or dropped together: laid in a folder of the module's
    // files (a Godot project file left out, so that the scene's res://
    // paths are looked up beside it), then the rig or figure among them
    // opened; without one, they join the last one tried, opened again.
    async function openFiles(files) {
      files = Array.from(files);
      const main = files.find((f) => !besides(f.name));
      if (!main && !attempt) {
        figureProblem.textContent = files.map((f) => f.name).join(", ") + ": no figure or rig among them";
        return;
      }
      const entry = main ? { dir: "/opening-" + ++openings, load: null } : attempt;
      try {
        if (main) M.FS.mkdir(entry.dir);
        for (const f of files)
          if (!/^project\.godot$/i.test(f.name))
            M.FS.writeFile(entry.dir + "/" + f.name, new Uint8Array(await f.arrayBuffer()));
      } catch (why) {
        figureProblem.textContent = files.map((f) => f.name).join(", ") + ": cannot read: " + why;
        return;
      }
      attempt = entry;
      M.FS.chdir(entry.dir);
      giveBack();
      if (!main) {
        if (entry.load) entry.load();  // not for a figure file refused by its size
      } else if (/\.tscn$/i.test(main.name) || (/\.json$/i.test(main.name) && await jsonRig(main))) {
        entry.load = () => openRig(main.name, entry.dir);
        entry.load();
      } else {
        openFigure(main, entry);
      }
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
      meshChoice.hidden = true;
      if (figureList.value === "" && opened) {
        load(opened);
      } else {
        const file = figureList.value + ".json";
        fetch("figures/" + file).then((r) => r.arrayBuffer())
          .then((buffer) => loadFigure(new Uint8Array(buffer), file));
      }
      canvas.focus();
    });
    figureFile.addEventListener("change", function () {
      if (figureFile.files.length) openFiles(figureFile.files);
      figureFile.value = "";
      canvas.focus();
    });
    canvas.addEventListener("dragover", (e) => e.preventDefault());
    canvas.addEventListener("drop", function (e) {
      e.preventDefault();
      if (e.dataTransfer.files.length) openFiles(e.dataTransfer.files);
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
      meshes: () => meshChoice.hidden ? [] : Array.from(meshList.options).slice(1).map((o) => o.textContent),
      // The shown sprite: its texture's entries and its colours as shown; null: none.
      sprite: function () {
        const count = M._web_sprite_colours(), w = M._web_sprite_w(), h = M._web_sprite_h();
        if (!count) return null;
        const at = M._web_sprite_texels(), first = M._web_sprite_first_colour();
        return { w: w, h: h, pixels: Array.from(M.HEAPU8.subarray(at, at + w * h)),
                 colours: Array.from({ length: count }, (_, k) => Array.from(palette.subarray(3 * (first + k), 3 * (first + k) + 3))) };
      },
      heapPeak: () => M._web_heap_peak(),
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
