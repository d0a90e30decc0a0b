// Standard output as a terminal shows it: a line feed ends the line, a
// carriage return puts the cursor back at the start of the line, where the
// characters that follow overwrite what is there (so the progress figures
// "\r20%  \r30%  ..." end as one figure).  Of a very long output it keeps the
// first head characters and the last tail ones, and counts those between.
export class Terminal {
  constructor(head, tail) {
    this.headRoom = head;
    this.tailRoom = tail;
    this.head = ""; // the first lines ended, up to headRoom characters
    this.tail = ""; // the lines ended after them (the last tailRoom or more)
    this.dropped = 0; // characters ended between head and tail, not kept
    this.line = ""; // the line the cursor is on
    this.col = 0;
    this.returned = false; // a carriage return went back on this line
  }

  // Adds the ended text s (whole lines) to what is kept.
  end(s) {
    if (this.head.length < this.headRoom) {
      const take = Math.min(s.length, this.headRoom - this.head.length);
      this.head += s.slice(0, take);
      s = s.slice(take);
    }
    if (!s) return;
    this.tail += s;
    if (this.tail.length > 2 * this.tailRoom) {
      this.dropped += this.tail.length - this.tailRoom;
      this.tail = this.tail.slice(-this.tailRoom);
    }
  }

  // Writes characters with no line end or return at the cursor.
  put(s) {
    if (this.col === this.line.length) this.line += s;
    else this.line = this.line.slice(0, this.col) + s + this.line.slice(this.col + s.length);
    this.col += s.length;
  }

  newLine() {
    this.end(this.line + "\n");
    this.line = "";
    this.col = 0;
    this.returned = false;
  }

  write(text) {
    if (!text.includes("\r")) {
      // Whole lines at once: the common case, and the fast one.
      const first = text.indexOf("\n");
      if (first < 0) return this.put(text);
      const last = text.lastIndexOf("\n");
      this.put(text.slice(0, first));
      this.newLine();
      if (last > first) this.end(text.slice(first + 1, last + 1));
      this.put(text.slice(last + 1));
      return;
    }
    const controls = /[\r\n]/g;
    let at = 0;
    for (let m; (m = controls.exec(text));) {
      if (m.index > at) this.put(text.slice(at, m.index));
      at = m.index + 1;
      if (m[0] === "\n") {
        this.newLine();
      } else {
        this.col = 0;
        this.returned = true;
      }
    }
    if (at < text.length) this.put(text.slice(at));
  }

  // A failure's message starts on a clean line: a line that went back with a
  // carriage return (a progress figure) is cleared first.
  clearReturnedLine() {
    if (!this.returned) return;
    this.line = "";
    this.col = 0;
    this.returned = false;
  }

  // What the screen shows, in three parts: the beginning (which only grows),
  // the note of what is left out (leftOut(n) makes it; "" when nothing is)
  // and the end.
  parts(leftOut) {
    let tail = this.tail + this.line,
      dropped = this.dropped;
    if (this.head.length < this.headRoom) return { head: this.head, note: "", tail };
    if (tail.length > this.tailRoom) {
      dropped += tail.length - this.tailRoom;
      tail = tail.slice(-this.tailRoom);
    }
    return { head: this.head, note: dropped > 0 ? "\n" + leftOut(dropped) + "\n" : "", tail };
  }

  text(leftOut) {
    const { head, note, tail } = this.parts(leftOut);
    return head + note + tail;
  }
}
