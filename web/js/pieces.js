// How much of a dump the page takes in.  A dump of at most kTakenHead +
// kTakenTail bytes is taken whole; of a longer one, its first kTakenHead bytes
// up to the end of a line and its last kTakenTail bytes from the start of a
// line, and the bytes between are left out (and said to be).  The rule is the
// same for the page's own runs and for a native run's files, of which only
// those two pieces are read.  A view that shows less (the Dumps pane) narrows
// the pieces by the same rule.
export const kTakenHead = 32 * 1024 * 1024;
export const kTakenTail = 64 * 1024;

const kLineEnd = 0x0a;
const kNothing = new Uint8Array(0);

// The first bytes of a longer text, at most max, up to the end of a line
// when one ends within them.
function headOf(bytes, max) {
  if (bytes.length <= max) return bytes;
  const end = bytes.lastIndexOf(kLineEnd, max - 1);
  return bytes.subarray(0, end >= 0 ? end + 1 : max);
}

// The last bytes of a longer text, at most max, from the start of a line
// when one starts within them.
function tailOf(bytes, max) {
  if (bytes.length <= max) return bytes;
  const from = bytes.length - max;
  const end = bytes.indexOf(kLineEnd, from - 1);
  return bytes.subarray(end >= 0 && end + 1 < bytes.length ? end + 1 : from);
}

export class Pieces {
  // size: the dump's bytes; head, tail: Uint8Array (tail empty when whole).
  constructor(size, head, tail) {
    this.size = size;
    this.head = head;
    this.tail = tail;
  }
  // The bytes left out between head and tail.
  get leftOut() {
    return this.size - this.head.length - this.tail.length;
  }

  // The pieces of bytes in memory (views into them: nothing is copied).
  static of(bytes, headMax = kTakenHead, tailMax = kTakenTail) {
    if (bytes.length <= headMax + tailMax) return new Pieces(bytes.length, bytes, kNothing);
    return new Pieces(bytes.length, headOf(bytes, headMax), tailOf(bytes, tailMax));
  }

  // The pieces of a file (a Blob), reading those two pieces only: a byte
  // beyond each shows whether it ends or starts at a line.
  static async read(file, headMax = kTakenHead, tailMax = kTakenTail) {
    const bytes = async (from, to) => new Uint8Array(await file.slice(from, to).arrayBuffer());
    if (file.size <= headMax + tailMax) return new Pieces(file.size, await bytes(0, file.size), kNothing);
    const head = headOf(await bytes(0, headMax + 1), headMax);
    const tail = tailOf(await bytes(file.size - tailMax - 1, file.size), tailMax);
    return new Pieces(file.size, head, tail);
  }

  // These pieces narrowed to at most headMax and tailMax bytes.
  narrow(headMax, tailMax) {
    if (this.leftOut === 0) return Pieces.of(this.head, headMax, tailMax);
    return new Pieces(this.size, headOf(this.head, headMax), tailOf(this.tail, tailMax));
  }
}
