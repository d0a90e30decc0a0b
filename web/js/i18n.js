// Texts of the page in Russian (first) and English; elements name their text
// with data-i18n (content) or data-i18n-label (aria-label).
const texts = {
  ru: {
    tagline: "Транслятор многочленов по шагам: лексемы, магазин, обратная польская запись, запуск.",
    openNative: "Открыть запуск из output/…",
    share: "Поделиться",
    shareLink: "Ссылка на упражнение:",
    program: "Программа",
    examples: "Примеры:",
    input: "Ввод (значения для input):",
    run: "Запустить",
    stop: "Стоп",
    running: "Выполняется…",
    stopped: "Остановлено.",
    done: "Готово за {ms} мс.",
    nativeLoaded: "Показан запуск из файлов: {files}.",
    console: "Консоль",
    lexemes: "Лексемы",
    parse: "Разбор",
    code: "Код",
    errors: "Ошибки",
    dumps: "Дампы",
    exitStatus: "Код завершения:",
    st0: "принято",
    st1: "не открыт файл",
    st2: "лексическая ошибка",
    st3: "ошибка трансляции",
    st4: "ошибка выполнения",
    lexemesHint:
      "Наведите на строку или выберите её — лексема подсветится в программе; курсор в программе выбирает строку.",
    lexemTable: "Lexem.txt — лексемы",
    varTable: "VAR.txt — идентификаторы",
    constTable: "Const.txt — константы",
    colText: "текст",
    colCode: "код",
    colIndex: "индекс в таблице",
    colPositions: "позиции",
    colLine: "строка",
    colName: "имя",
    colValue: "значение",
    colElement: "элемент",
    colJump: "переход",
    colSource: "исходный текст",
    prev: "← Назад",
    next: "Вперёд →",
    step: "Шаг",
    stepOf: "Шаг {k} из {n}",
    expanded: "Раскрывается:",
    reading: "Читается лексема:",
    before: "Магазин до (было)",
    after: "Магазин после (стало)",
    noAfter: "— строки «стало» нет: здесь разбор остановился —",
    legendNt: "нетерминал,",
    legendT: "терминал,",
    legendEm: "выдача кода;",
    legendTop: "вершина магазина слева.",
    partialLog:
      "Трансляция не удалась: показан магазин до ошибочного шага ({n} шагов). Родная сборка в этом случае магазин.txt не пишет.",
    noLog: "Нет лога магазина: трансляция не запускалась.",
    codeHint:
      "Наведите на элемент — подсветится исходный текст, из которого он получен; ссылка перехода ведёт к цели, ссылка вызова — к началу функции.",
    jumpTo: "переход к элементу {n}",
    callOf: "вызов: функция начинается с элемента {n}",
    noError: "Ошибок нет.",
    errorStage: "Этап:",
    errorSpan: "Место в программе:",
    stage_lexical: "лексический анализ",
    stage_translation: "трансляция",
    stage_run: "выполнение",
    stage_load: "загрузка",
    dumpsHint: "Файлы в точности как их пишет родная сборка (магазин.txt — в кодировке cp1251).",
    download: "Скачать",
    notWritten: "не записан",
    lost: "записан, но странице не хватило памяти, чтобы его показать",
    partial: "частичный: до ошибки, родная сборка его не пишет",
    bytes: "{n} байт",
    noRows: "(пусто)",
    leftOut: "… здесь пропущено символов: {n} …",
    noConsole: "(запуск из файлов: вывода консоли нет)",
    linkCopied: "Ссылка скопирована.",
    // The console as a terminal, Stop, the line numbering, input, share links, stale results.
    stoppedAfter: "Остановлено через {ms} мс.",
    stoppedStatus: "остановлено",
    stoppedNote:
      "Запуск остановлен кнопкой «Стоп» через {ms} мс: показано, что программа успела напечатать, и завершённые этапы ({stages}).",
    stoppedNoStage:
      "Запуск остановлен кнопкой «Стоп» через {ms} мс, до конца лексического анализа: показано, что успело напечататься.",
    downloadStdout: "Скачать вывод как есть (stdout.txt)",
    linesFromOne: "Строки с 1",
    linesFromOneHint:
      "Система считает строки с 0 (так в её сообщениях и дампах), и страница тоже; флажок показывает везде номера с 1, как в обычных редакторах.",
    caretPlace: "строка {line}, столбец {column}, байт {byte}",
    inputHint:
      "В программе есть input, а поле ввода пусто: запуск закончится ошибкой на первом же input. Впишите значения, по одному многочлену на input, например [3x^1].",
    inputWaited:
      "Программа ждала ввода: оператору input на строке {line} (подсвечен в программе) не хватило значений в поле ввода.",
    stale: "Результаты устарели: программа или ввод изменены после запуска. Запустите снова (Ctrl+Enter).",
    shareNoProgram: "Ссылка не прочитана: в её части после # нет ни program=, ни code=.",
    shareBadProgram: "Ссылка не прочитана: текст программы в ней испорчен (обрезан или неверно закодирован).",
    shareBadInput: "Ссылка не прочитана: ввод в ней испорчен (обрезан или неверно закодирован).",
    shareBase: "Адрес размещённой копии:",
    shareBaseHint:
      "Ссылка на копию с диска или с localhost откроется только на этой машине: укажите адрес, по которому страница доступна другим.",
    shareTooLong:
      "Ссылка вышла бы длиной {n} символов, а браузер открывает не длиннее {max}: скачайте программу (её откроет кнопка «Открыть запуск из output/…»).",
    downloadProgram: "Скачать программу",
    downloadInput: "Скачать ввод",
    leftOutBytes: "… здесь пропущено байт: {n} …",
    rowsShown: "{file}: показаны первые {shown} строк из {rows}.",
    piecesLeftOut:
      "{file} ({size} байт): прочитаны первые {read} байт, остальные {n} байт здесь не показаны (весь файл можно скачать на вкладке «Дампы»).",
  },
  en: {
    tagline: "A polynomial translator step by step: lexemes, the store, reverse Polish code, the run.",
    openNative: "Open a run's output/…",
    share: "Share",
    shareLink: "Link to this exercise:",
    program: "Program",
    examples: "Examples:",
    input: "Input (values for input):",
    run: "Run",
    stop: "Stop",
    running: "Running…",
    stopped: "Stopped.",
    done: "Done in {ms} ms.",
    nativeLoaded: "Showing a run from files: {files}.",
    console: "Console",
    lexemes: "Lexemes",
    parse: "Parse",
    code: "Code",
    errors: "Errors",
    dumps: "Dumps",
    exitStatus: "Exit status:",
    st0: "accepted",
    st1: "file not opened",
    st2: "lexical error",
    st3: "translation error",
    st4: "run-time error",
    lexemesHint:
      "Hover or select a row to highlight the lexeme in the program; the cursor in the program selects its row.",
    lexemTable: "Lexem.txt — lexemes",
    varTable: "VAR.txt — identifiers",
    constTable: "Const.txt — constants",
    colText: "text",
    colCode: "code",
    colIndex: "table index",
    colPositions: "positions",
    colLine: "line",
    colName: "name",
    colValue: "value",
    colElement: "element",
    colJump: "jump",
    colSource: "source",
    prev: "← Previous",
    next: "Next →",
    step: "Step",
    stepOf: "Step {k} of {n}",
    expanded: "Expanded:",
    reading: "Reading lexeme:",
    before: "Store before",
    after: "Store after",
    noAfter: "— no “after” line: the parse stopped here —",
    legendNt: "nonterminal,",
    legendT: "terminal,",
    legendEm: "code emission;",
    legendTop: "the top of the store is on the left.",
    partialLog:
      "Translation failed: the store is shown up to the failing step ({n} steps). The native build writes no store log then.",
    noLog: "No store log: translation did not run.",
    codeHint:
      "Hover an element to highlight the source it came from; a jump's link goes to its target, a call's to the function's first element.",
    jumpTo: "jump to element {n}",
    callOf: "call: the function begins at element {n}",
    noError: "No errors.",
    errorStage: "Stage:",
    errorSpan: "Where in the program:",
    stage_lexical: "lexical analysis",
    stage_translation: "translation",
    stage_run: "run",
    stage_load: "loading",
    dumpsHint: "The files exactly as the native build writes them (магазин.txt in code page 1251).",
    download: "Download",
    notWritten: "not written",
    lost: "written, but the page ran out of memory to show it",
    partial: "partial: up to the failure, the native build does not write it",
    bytes: "{n} bytes",
    noRows: "(empty)",
    leftOut: "… {n} characters left out here …",
    noConsole: "(a run from files: no console output)",
    linkCopied: "Link copied.",
    // The console as a terminal, Stop, the line numbering, input, share links, stale results.
    stoppedAfter: "Stopped after {ms} ms.",
    stoppedStatus: "stopped",
    stoppedNote:
      "The run was stopped with Stop after {ms} ms: shown is what the program printed and the stages that had ended ({stages}).",
    stoppedNoStage:
      "The run was stopped with Stop after {ms} ms, before lexical analysis ended: shown is what was printed.",
    downloadStdout: "Download the output as printed (stdout.txt)",
    linesFromOne: "Lines from 1",
    linesFromOneHint:
      "The system counts lines from 0 (so do its messages and dumps), and so does the page; the box shows every line number from 1, as ordinary editors do.",
    caretPlace: "line {line}, column {column}, byte {byte}",
    inputHint:
      "The program has an input statement but the input box is empty: the run will fail at the first input. Type the values, one polynomial per input, for example [3x^1].",
    inputWaited:
      "The program waited for input: the input statement on line {line} (lit in the program) found no value left in the input box.",
    stale: "These results are out of date: the program or the input changed after the run. Run it again (Ctrl+Enter).",
    shareNoProgram: "The link could not be read: its part after # has neither program= nor code=.",
    shareBadProgram: "The link could not be read: its program is damaged (cut short or wrongly encoded).",
    shareBadInput: "The link could not be read: its input is damaged (cut short or wrongly encoded).",
    shareBase: "Address of a hosted copy:",
    shareBaseHint:
      "A link to a copy opened from disk or from localhost opens on this machine only: give the address where others reach the page.",
    shareTooLong:
      "The link would be {n} characters long, and a browser opens none longer than {max}: download the program instead (“Open a run's output/…” opens it).",
    downloadProgram: "Download the program",
    downloadInput: "Download the input",
    leftOutBytes: "… {n} bytes left out here …",
    rowsShown: "{file}: the first {shown} rows of {rows} are shown.",
    piecesLeftOut:
      "{file} ({size} bytes): the first {read} bytes are read, the other {n} bytes are not shown here (the Dumps pane offers the whole file).",
  },
};
let language = "ru";
try {
  language = localStorage.getItem("polytran-language") || "ru";
} catch {
  /* storage may be off */
}
if (!texts[language]) language = "ru";

// The text of key in the page's language, with {name} put in from values as
// they are (a replacing function, so that no "$&" or "$'" in a value expands).
export function t(key, values) {
  let s = texts[language][key] ?? texts.ru[key] ?? key;
  if (values) for (const [k, v] of Object.entries(values)) s = s.replace("{" + k + "}", () => String(v));
  return s;
}

// Texts that a part of the page keeps beside it: {ru: {...}, en: {...}}.
export function addTexts(more) {
  for (const l of Object.keys(texts)) Object.assign(texts[l], more[l]);
}

const listeners = [];
// f is called whenever the page's texts have been put in its language.
export function onLanguage(f) {
  listeners.push(f);
}

export function applyLanguage() {
  document.documentElement.lang = language;
  for (const el of document.querySelectorAll("[data-i18n]")) el.textContent = t(el.dataset.i18n);
  for (const el of document.querySelectorAll("[data-i18n-label]"))
    el.setAttribute("aria-label", t(el.dataset.i18nLabel));
  for (const el of document.querySelectorAll("[data-i18n-title]")) el.title = t(el.dataset.i18nTitle);
  for (const b of document.querySelectorAll("[data-lang]"))
    b.setAttribute("aria-pressed", String(b.dataset.lang === language));
  listeners.forEach((f) => f());
}

export function setLanguage(l) {
  if (!texts[l]) return;
  language = l;
  try {
    localStorage.setItem("polytran-language", l);
  } catch {
    /* storage may be off */
  }
  applyLanguage();
}
