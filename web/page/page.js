// The cellan page: a form that writes a fixed-column deck, the run through
// the WebAssembly module (the library's analyse(), nothing computed here),
// and the results shown. Nothing is sent anywhere: the module is part of
// the page, and the page makes no request of its own.
"use strict";

(function () {
  // ---- the deck's columns ---------------------------------------------
  // Each field: its form name, its deck line and columns (1-based, both
  // ends included), and what it holds.
  const REAL = "real", INTEGER = "integer", DIGIT = "digit";
  const FIELDS = [
    { name: "range", line: 7, from: 70, to: 70, kind: DIGIT, label: "the matrix range", lowest: 0, highest: 3 },
    { name: "a", line: 8, from: 11, to: 20, kind: REAL, length: true },
    { name: "b", line: 8, from: 31, to: 40, kind: REAL, length: true },
    { name: "c", line: 8, from: 51, to: 60, kind: REAL, length: true },
    { name: "alpha", line: 9, from: 11, to: 20, kind: REAL },
    { name: "beta", line: 9, from: 31, to: 40, kind: REAL },
    { name: "gamma", line: 9, from: 51, to: 60, kind: REAL },
    { name: "ea", line: 11, from: 11, to: 20, kind: REAL, length: true },
    { name: "eb", line: 11, from: 31, to: 40, kind: REAL, length: true },
    { name: "ec", line: 11, from: 51, to: 60, kind: REAL, length: true },
    { name: "ealpha", line: 12, from: 11, to: 20, kind: REAL, length: true },
    { name: "ebeta", line: 12, from: 31, to: 40, kind: REAL, length: true },
    { name: "egamma", line: 12, from: 51, to: 60, kind: REAL, length: true },
    { name: "hmax", line: 13, from: 11, to: 13, kind: INTEGER },
    { name: "kmax", line: 13, from: 24, to: 26, kind: INTEGER },
    { name: "lmax", line: 13, from: 37, to: 39, kind: INTEGER },
    { name: "dmin", line: 13, from: 50, to: 59, kind: REAL, length: true },
    { name: "wavelength", line: 14, from: 61, to: 68, kind: REAL, length: true },
    { name: "theta", line: 15, from: 61, to: 66, kind: REAL, length: true },
  ];
  for (let row = 1; row <= 3; ++row)
    for (let column = 1; column <= 3; ++column)
      FIELDS.push({ name: "m" + row + column, line: 20 + row, from: 16 + 20 * (column - 1), to: 20 + 20 * (column - 1),
                    kind: REAL, label: "row " + row + ", column " + column + " of the matrix" });
  const SWITCHES = [
    { name: "s1", line: 2, text: "SWITCH 1: 0 = REFLECTION LIST" },
    { name: "s2", line: 3, text: "SWITCH 2: 0 = CELL UNDER THE MATRIX OF LINES 21-23" },
    { name: "s3", line: 4, text: "SWITCH 3: 0 = MATRIX MULTIPLICITY TEST" },
    { name: "s4", line: 5, text: "SWITCH 4: 0 = PRIMITIVE AND NIGGLI CELL" },
    { name: "s5", line: 6, text: "SWITCH 5: 0 = BUERGER TEST" },
  ];
  // The free columns' labels, as in the gallery's decks.
  const LABELS = {
    7: "MATRIX RANGE (LARGEST ENTRY)", 8: "A B C", 9: "ANGLES", 10: "ERRORS ON THE CELL PARAMETERS:",
    11: "ERR ABC", 12: "ERR ANG", 13: "HKL MAX", 14: "WAVELENGTH (ANGSTROM)", 15: "ERROR ON THETA (DEGREES)",
    16: "CENTRING: 1 P, 2 C, 3 I, 4 F", 17: "FREE LINE", 18: "FREE LINE",
    19: "USER MATRIX, ONE ROW A LINE, ( A B C ) AS COLUMN VECTOR", 20: "FREE LINE",
    21: "ROW 1", 22: "ROW 2", 23: "ROW 3",
  };
  const DEFAULTS = {
    title: "TEMPLATE DECK: A MONOCLINIC P TEST CELL", s1: "1", s2: "1", s3: "1", s4: "1", s5: "1", range: "1",
    a: "5.000000", b: "6.000000", c: "7.000000", alpha: "90.000000", beta: "100.000000", gamma: "90.000000",
    ea: "0.005000", eb: "0.005000", ec: "0.005000", ealpha: "0.050000", ebeta: "0.050000", egamma: "0.050000",
    hmax: "2", kmax: "2", lmax: "2", dmin: "2.000000", wavelength: "1.540598", theta: "0.0100", centring: "1",
    m11: "1.00", m12: "0.00", m13: "0.00", m21: "0.00", m22: "1.00", m23: "0.00", m31: "0.00", m32: "0.00", m33: "1.00",
  };

  function fieldLabel(field) {
    if (field.label) return field.label;
    return document.querySelector('label[for="f-' + field.name + '"]').textContent;
  }

  // The text a field writes into its columns, or throws the reason it
  // cannot: what the deck reads there must be what the form says.
  function fieldText(field, typed) {
    const text = typed.trim();
    const width = field.to - field.from + 1;
    const columns = field.from === field.to ? "column " + field.from : "columns " + field.from + "-" + field.to;
    if (text === "") throw new Error("enter a value (" + columns + " of line " + field.line + ")");
    let written;
    if (field.kind === DIGIT) {
      if (!/^\d+$/.test(text) || +text < field.lowest || +text > field.highest)
        throw new Error("a range from " + field.lowest + " to " + field.highest + " is needed; \"" + text + "\" is not one");
      written = text;
    } else if (field.kind === INTEGER) {
      if (!/^[+-]?\d+$/.test(text)) throw new Error("a whole number is needed, not \"" + text + "\"");
      written = String(parseInt(text, 10));
    } else {
      if (!/^[+-]?(\d+\.?\d*|\.\d+)$/.test(text))
        throw new Error("a decimal number is needed (digits and one point), not \"" + text + "\"");
      // A real typed without its point would be scaled by the field's
      // decimals: the point is written for it.
      written = text.includes(".") ? text : text + ".";
      if (field.length && written.startsWith("-") && /[1-9]/.test(written))
        throw new Error("a length or an error cannot be negative");
    }
    if (written.length > width)
      throw new Error("too many digits for " + columns + " (" + width + " characters): \"" + written + "\"");
    return written;
  }

  const form = document.getElementById("deck-form");
  const input = (name) => form.elements[name];

  function formValues() {
    const values = {};
    for (const key of Object.keys(DEFAULTS)) {
      const element = input(key);
      values[key] = element.type === "checkbox" ? (element.checked ? "1" : "0") : element.value;
    }
    return values;
  }

  function setFormValues(values) {
    for (const key of Object.keys(DEFAULTS)) {
      const element = input(key);
      const value = key in values ? values[key] : DEFAULTS[key];
      if (element.type === "checkbox") element.checked = value === "1";
      else element.value = value;
    }
    syncSource();
    syncMatrix();
  }

  // The deck of the form's values, or null with every refusal shown beside
  // its field.
  function writeDeck() {
    const values = formValues();
    const lines = [];
    for (let n = 1; n <= 23; ++n) lines.push(new Array(80).fill(" "));
    const put = (line, from, text) => {
      for (let i = 0; i < text.length; ++i) lines[line - 1][from - 1 + i] = text[i];
    };
    let refused = false;
    const refuse = (name, message) => {
      refused = true;
      document.getElementById("e-" + name).textContent = message;
      input(name).setAttribute("aria-invalid", "true");
    };
    for (const element of form.querySelectorAll(".refusal")) element.textContent = "";
    for (const element of form.querySelectorAll("[aria-invalid]")) element.removeAttribute("aria-invalid");

    const title = values.title;
    if (!/^[\x20-\x7e]*$/.test(title)) refuse("title", "the title may hold letters, digits, blanks and ASCII signs only");
    else if (title.length > 80) refuse("title", "too long for columns 1-80: " + title.length + " characters");
    else put(1, 1, title);
    for (const [line, label] of Object.entries(LABELS)) put(+line, 1, label);
    for (const s of SWITCHES) {
      put(s.line, 1, s.text);
      // A ticked section is done: its switch is 0.
      put(s.line, 70, values[s.name] === "1" ? "0" : "1");
    }
    if (/^[1-4]$/.test(values.centring)) put(16, 70, values.centring);
    else refuse("centring", "choose a centring: P, C, I or F");
    for (const field of FIELDS) {
      // The matrix lines are read only when the section runs: then a value
      // that they cannot hold is refused; otherwise it is left out.
      const unread = field.line >= 21 && values.s2 !== "1";
      try {
        const text = fieldText(field, values[field.name]);
        put(field.line, field.to - text.length + 1, text);
      } catch (e) {
        if (!unread) refuse(field.name, fieldLabel(field) + ": " + e.message);
      }
    }
    if (refused) {
      document.getElementById("e-form").textContent = "The deck cannot hold the values marked above.";
      return null;
    }
    return lines.map((l) => l.join("").replace(/ +$/, "")).join("\n") + "\n";
  }

  // ---- the page's address keeps the form ------------------------------
  function saveToAddress() {
    const params = new URLSearchParams(formValues());
    history.replaceState(null, "", "#" + params.toString());
  }
  function loadFromAddress() {
    const values = {};
    const params = new URLSearchParams(location.hash.replace(/^#/, ""));
    for (const [key, value] of params) if (key in DEFAULTS) values[key] = value;
    setFormValues(values);
  }

  // ---- the wavelength presets and the user matrix -------------------------
  const source = input("source");
  function syncSource() {
    const typed = input("wavelength").value.trim();
    const preset = [...source.options].find((o) => o.value === typed);
    source.value = preset ? preset.value : "free";
  }
  source.addEventListener("change", () => {
    if (source.value !== "free") input("wavelength").value = source.value;
    else input("wavelength").focus();
    saveToAddress();
  });
  input("wavelength").addEventListener("input", syncSource);

  const matrix = document.getElementById("matrix");
  for (let row = 1; row <= 3; ++row)
    for (let column = 1; column <= 3; ++column) {
      const name = "m" + row + column;
      const cell = document.createElement("div");
      cell.innerHTML = '<label for="f-' + name + '">M(' + row + "," + column + ')</label><input id="f-' + name +
        '" name="' + name + '" inputmode="decimal"><p class="refusal" id="e-' + name + '" role="alert"></p>';
      matrix.appendChild(cell);
    }
  function syncMatrix() {
    document.getElementById("matrix-set").disabled = !input("s2").checked;
  }
  input("s2").addEventListener("change", syncMatrix);

  // ---- the module ---------------------------------------------------------
  const latin1 = (bytes) => {
    let text = "";
    for (let i = 0; i < bytes.length; i += 8192) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    return text;
  };
  const ready = createCellan().then((module) => {
    // Runs one deck (its bytes) with the two console answers; every part
    // of the result as bytes.
    function run(deckBytes, deckName, reportName) {
      const encoder = new TextEncoder();
      const names = [encoder.encode(deckName + "\0"), encoder.encode(reportName + "\0")];
      const deck = module._malloc(deckBytes.length + 1);
      const deckAnswer = module._malloc(names[0].length), reportAnswer = module._malloc(names[1].length);
      const size = module._malloc(4);
      try {
        module.HEAPU8.set(deckBytes, deck);
        module.HEAPU8.set(names[0], deckAnswer);
        module.HEAPU8.set(names[1], reportAnswer);
        const started = performance.now();
        const exitStatus = module._cellan_analyse(deck, deckBytes.length, deckAnswer, reportAnswer);
        const milliseconds = performance.now() - started;
        const part = (which) => {
          const at = module._cellan_part(which, size);
          const length = module.HEAPU32[size >> 2];
          return module.HEAPU8.slice(at, at + length);
        };
        if (exitStatus < 0) throw new Error(new TextDecoder().decode(part(5)));
        return { exitStatus, milliseconds, report: part(0), console: part(1), stderr: part(2), summary: part(3),
                 notes: part(4) };
      } finally {
        for (const p of [deck, deckAnswer, reportAnswer, size]) module._free(p);
      }
    }
    return run;
  });

  // ---- the results --------------------------------------------------------
  let lastResult = null, lastReportName = "cellan.report", runCount = 0;

  function download(bytes, name, type) {
    const url = URL.createObjectURL(new Blob([bytes], { type }));
    const link = document.createElement("a");
    link.href = url;
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 1000);
  }
  document.getElementById("download-report").addEventListener("click", () => {
    if (lastResult) download(lastResult.report, lastReportName, "text/plain");
  });
  document.getElementById("download-json").addEventListener("click", () => {
    if (lastResult) download(lastResult.summary, lastReportName.replace(/\.report$/, "") + ".json", "application/json");
  });

  const svgNS = "http://www.w3.org/2000/svg";
  function svg(name, attributes, parent) {
    const element = document.createElementNS(svgNS, name);
    for (const [k, v] of Object.entries(attributes)) element.setAttribute(k, v);
    if (parent) parent.appendChild(element);
    return element;
  }

  // A stick at each listed reflection's 2 theta, the equal-d groups in
  // alternating colours with their numbers above.
  function drawPlot(summary) {
    const plot = document.getElementById("plot");
    const caption = document.getElementById("plot-caption");
    plot.textContent = "";
    const list = summary && summary.reflections ? summary.reflections.list : [];
    if (!list || list.length === 0) {
      caption.textContent = summary && summary.reflections ? "No reflection is listed." : "The reflection list did not run.";
      return;
    }
    const width = 800, height = 220, left = 40, right = 10, top = 24, bottom = 36;
    const largest = Math.max(...list.map((r) => 2 * r.theta));
    const scale = (twoTheta) => left + (twoTheta / largest) * (width - left - right);
    const root = svg("svg", { viewBox: "0 0 " + width + " " + height, role: "img", "aria-labelledby": "plot-title",
                              class: "plot" }, plot);
    svg("title", { id: "plot-title" }, root).textContent =
      list.length + " reflections at their Bragg angles 2\u03b8, up to " + largest.toFixed(2) + "\u00b0";
    const axis = svg("g", { class: "axis" }, root);
    svg("line", { x1: left, y1: height - bottom, x2: width - right, y2: height - bottom }, axis);
    const steps = [1, 2, 5, 10, 20, 30, 45];
    const step = steps.find((s) => largest / s <= 10) || 60;
    for (let t = 0; t <= largest + 1e-9; t += step) {
      svg("line", { x1: scale(t), y1: height - bottom, x2: scale(t), y2: height - bottom + 5 }, axis);
      svg("text", { x: scale(t), y: height - bottom + 18, "text-anchor": "middle" }, axis).textContent = String(t);
    }
    svg("text", { x: width - right, y: height - 4, "text-anchor": "end" }, axis).textContent = "2\u03b8 (degrees)";
    let group = null, lastLabel = -Infinity;
    for (const r of list) {
      if (!group || group.number !== r.group) {
        group = { number: r.group, element: svg("g", { class: "group " + (r.group % 2 ? "odd" : "even") }, root) };
        const x = scale(2 * r.theta);
        if (x - lastLabel >= 18) {
          svg("text", { x, y: top - 8, "text-anchor": "middle", class: "group-number" }, group.element).textContent =
            String(r.group);
          lastLabel = x;
        }
      }
      const x = scale(2 * r.theta);
      const stick = svg("line", { x1: x, y1: height - bottom, x2: x, y2: top, class: "stick",
                                  "data-hkl": r.h + " " + r.k + " " + r.l }, group.element);
      svg("title", {}, stick).textContent = "hkl " + r.h + " " + r.k + " " + r.l + ", d = " + r.d + " \u00c5, 2\u03b8 = " +
        (2 * r.theta).toFixed(3) + "\u00b0, group " + r.group;
    }
    caption.textContent = list.length + " reflections" + (summary.reflections.cut ? " (the list was cut)" : "") +
      " at 2\u03b8 for \u03bb = " + input("wavelength").value.trim() +
      " \u00c5; sticks of one equal-d group share a colour, its number above. Hover a stick for hkl and d.";
  }

  function cellRow(table, name, cell) {
    const row = table.insertRow();
    row.insertCell().textContent = name;
    for (const key of ["a", "b", "c", "alpha", "beta", "gamma"]) row.insertCell().textContent = cell[key].toFixed(4);
  }

  function drawLattice(summary) {
    const place = document.getElementById("lattice");
    place.textContent = "";
    const lattice = summary && summary.lattice;
    if (!lattice) {
      place.textContent = "No lattice answer for this run.";
      return;
    }
    const facts = document.createElement("p");
    facts.textContent = "Crystal family " + lattice.crystalFamily + ", Bravais type " + lattice.bravaisType + ", " +
      lattice.rotationCount + " lattice rotations.";
    place.appendChild(facts);
    const table = document.createElement("table");
    const head = table.createTHead().insertRow();
    for (const h of ["cell", "a (\u00c5)", "b (\u00c5)", "c (\u00c5)", "\u03b1 (\u00b0)", "\u03b2 (\u00b0)", "\u03b3 (\u00b0)"]) {
      const th = document.createElement("th");
      th.textContent = h;
      head.appendChild(th);
    }
    const body = table.createTBody();
    if (lattice.conventionalCell) cellRow(body, "conventional (" + lattice.bravaisType + ")", lattice.conventionalCell);
    if (lattice.niggliCell) cellRow(body, "Niggli", lattice.niggliCell);
    for (const c of lattice.candidates || [])
      if (c.conventionalCell) cellRow(body, "candidate " + (c.bravaisType || ""), c.conventionalCell);
    place.appendChild(table);
  }

  function show(result, reportName) {
    lastResult = result;
    ++runCount;
    lastReportName = reportName;
    document.getElementById("results").hidden = false;
    const report = latin1(result.report);
    document.getElementById("report").textContent = report.replace(/\r\n/g, "\n");
    document.getElementById("console").textContent = latin1(result.console);
    document.getElementById("stderr").textContent = latin1(result.stderr);
    let summary = null;
    try {
      summary = JSON.parse(new TextDecoder().decode(result.summary));
    } catch (e) {
      summary = null;
    }
    const notes = document.getElementById("notes");
    notes.textContent = "";
    const noteTexts = latin1(result.notes).split("\n").filter((t) => t !== "");
    for (const text of noteTexts) notes.appendChild(document.createElement("li")).textContent = text;
    if (noteTexts.length === 0) notes.appendChild(document.createElement("li")).textContent = "No notes.";
    const status = document.getElementById("status");
    if (result.exitStatus === 0)
      status.textContent = (report.includes("THE UNIT CELL PARAMETERS ARE IRRELEVANT") ? "The cell was rejected" :
        "The run stopped normally") + " (exit status 0), in " + result.milliseconds.toFixed(1) + " ms.";
    else
      status.textContent = "The run failed (exit status 1): " + latin1(result.stderr).trim().split("\n").slice(-2).join(" ");
    drawPlot(summary);
    drawLattice(summary);
  }

  async function runBytes(bytes, deckName) {
    const run = await ready;
    const reportName = deckName.replace(/\.deck$/, "") + ".report";
    const result = run(bytes, deckName, reportName);
    show(result, reportName);
    return result;
  }

  const deckText = document.getElementById("deck-text");
  form.addEventListener("submit", (event) => {
    event.preventDefault();
    const deck = writeDeck();
    if (deck === null) return;
    deckText.value = deck;
    saveToAddress();
    runBytes(new TextEncoder().encode(deck), "form.deck");
  });
  form.addEventListener("change", saveToAddress);
  document.getElementById("run-deck").addEventListener("click", () => {
    runBytes(new TextEncoder().encode(deckText.value), "pasted.deck");
  });
  document.getElementById("deck-file").addEventListener("change", async (event) => {
    const file = event.target.files[0];
    if (!file) return;
    const bytes = new Uint8Array(await file.arrayBuffer());
    deckText.value = latin1(bytes);
    runBytes(bytes, file.name.slice(-20));
  });
  document.getElementById("copy-link").addEventListener("click", async () => {
    saveToAddress();
    try {
      await navigator.clipboard.writeText(location.href);
      document.getElementById("e-form").textContent = "The link is copied.";
    } catch (e) {
      document.getElementById("e-form").textContent = "The link is this page's address: " + location.href;
    }
  });

  ready.catch((e) => {
    // index.html opened from disk cannot read its .wasm file: cellan.html can.
    document.getElementById("e-form").textContent = "The analysis module could not be loaded (" + e +
      "). Opened from disk, use cellan.html, which holds it; index.html needs a web server.";
  });

  loadFromAddress();
  const firstDeck = writeDeck();
  if (firstDeck !== null) deckText.value = firstDeck;
  // The form's deck runs as the page opens, so that a shared link shows its
  // results at once (and the module's code is warm for the next run).
  const opened = firstDeck === null ? ready : ready.then(() => runBytes(new TextEncoder().encode(firstDeck), "form.deck"));

  // For the page's own tests: the run on given bytes, every part as text
  // of one character a byte.
  window.cellanPage = {
    ready: opened.then(() => true, () => false),
    runBytes: async (byteText, deckName, reportName) => {
      const run = await ready;
      const bytes = Uint8Array.from(byteText, (c) => c.charCodeAt(0));
      const r = run(bytes, deckName, reportName);
      return { exitStatus: r.exitStatus, milliseconds: r.milliseconds, report: latin1(r.report),
               console: latin1(r.console), stderr: latin1(r.stderr), summary: latin1(r.summary) };
    },
    writeDeck,
    lastResult: () => lastResult && { report: latin1(lastResult.report), exitStatus: lastResult.exitStatus,
                                      milliseconds: lastResult.milliseconds },
    runCount: () => runCount,
    setForm: (values) => setFormValues(values),
  };
})();
