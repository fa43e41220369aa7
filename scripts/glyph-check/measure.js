// Runs in the page (Chromium through Playwright, the real host through WebDriver): measures
// whether the text of the element `selector` is drawn with glyphs. One expression; it takes
// { selector, blankFont } (blankFont: the base64 font of blank-font.py for the element's text)
// and resolves to { text, fontSize, label, shipped, blank } in CSS pixels:
//   label    the width of the element's text as rendered;
//   shipped  the same text in the UI's own font only ("Microsoft YaHei"), the blank font
//            standing in for every installed font, so a character the shipped font lacks adds 0;
//   blank    the same text in the blank font alone: what a label without glyphs measures.
(async ({ selector, blankFont }) => {
  const element = document.querySelector(selector);
  if (!element) throw new Error(`no element ${selector}`);
  await document.fonts.ready;

  // The rendered text: the text nodes' own boxes, without icons or padding.
  let label = 0;
  const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const range = document.createRange();
    range.selectNodeContents(node);
    label += range.getBoundingClientRect().width;
  }
  const text = element.textContent;

  const blankFace = new FontFace('J7 Blank', `url(data:font/ttf;base64,${blankFont})`);
  document.fonts.add(await blankFace.load());
  // WebKit lays text out with a newly added face only from the next frames on.
  for (let frame = 0; frame < 2; frame++) await new Promise((resolve) => requestAnimationFrame(resolve));
  const style = getComputedStyle(element);
  const probe = async (family) => {
    const span = document.createElement('span');
    span.textContent = text;
    Object.assign(span.style, {
      position: 'absolute', left: '0', top: '0', visibility: 'hidden', whiteSpace: 'nowrap',
      fontFamily: family, fontSize: style.fontSize, fontWeight: style.fontWeight, fontStyle: style.fontStyle,
      letterSpacing: style.letterSpacing, textTransform: style.textTransform,
    });
    document.body.appendChild(span);
    // A face that fails to load is measured as the engine then draws: without it.
    await document.fonts.load(`${style.fontStyle} ${style.fontWeight} ${style.fontSize} ${family}`, text).catch(() => {});
    const width = span.getBoundingClientRect().width;
    span.remove();
    return width;
  };
  const shipped = await probe("'Microsoft YaHei', 'J7 Blank'");
  const blank = await probe("'J7 Blank'");
  document.fonts.delete(blankFace);
  return { text, fontSize: parseFloat(style.fontSize), label, shipped, blank };
})
