// The form's values for a deck: each field read from its columns as the
// deck reader does (a ticked section is a switch of 0 or a blank column).
export function formOfDeck(bytes) {
  const lines = bytes.toString("latin1").split("\n").map((l) => l.replace(/\r$/, ""));
  const cols = (line, from, to) => (lines[line - 1] || "").slice(from - 1, to).trim();
  const v = { title: lines[0].replace(/ +$/, "") };
  for (let s = 1; s <= 5; ++s) v["s" + s] = cols(s + 1, 70, 70) === "0" || cols(s + 1, 70, 70) === "" ? "1" : "0";
  v.range = cols(7, 70, 70);
  [["a", "b", "c"], ["alpha", "beta", "gamma"]].forEach((names, k) =>
    names.forEach((n, i) => (v[n] = cols(8 + k, 11 + 20 * i, 20 + 20 * i))));
  [["ea", "eb", "ec"], ["ealpha", "ebeta", "egamma"]].forEach((names, k) =>
    names.forEach((n, i) => (v[n] = cols(11 + k, 11 + 20 * i, 20 + 20 * i))));
  v.hmax = cols(13, 11, 13); v.kmax = cols(13, 24, 26); v.lmax = cols(13, 37, 39); v.dmin = cols(13, 50, 59);
  v.wavelength = cols(14, 61, 68); v.theta = cols(15, 61, 66); v.centring = cols(16, 70, 70);
  for (let r = 1; r <= 3; ++r)
    for (let c = 1; c <= 3; ++c) v["m" + r + c] = cols(20 + r, 16 + 20 * (c - 1), 20 + 20 * (c - 1)) || "0.00";
  return v;
}
