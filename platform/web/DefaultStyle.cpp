/*
 * Supplies the style sheet that gives HTML elements their look before a page's own rules apply.
 * Page.cpp loads it once into the litehtml context its pages share, so a change here shows on
 * every page. Sizes in em follow the element's own font: with a 16 px base an h1 is 32 px high and
 * its 0.67em margins come to about 21 px.
 */
#include "platform/web/DefaultStyle.h"

namespace platform::web {

// How elements look when a page says nothing about them: the usual presentation of HTML (block
// elements, headings, lists, tables, links), in the sizes a browser of the course's time used.
const char* defaultStyleSheet() {
    // The text is a literal, so the pointer stays valid for the whole run and nobody frees it.
    // Several rules lean on the cascade. The nested list rules win over the plain ul and ol rules
    // because they name more elements, which takes away inner margins and turns the bullets from
    // disc to circle to square. The border="0" rules weigh the same as the table[border] rules, so
    // they must stay after them to switch the borders off. Cells inherit their vertical alignment
    // through tr from the row group, which sets middle.
    return R"css(
html { display: block; }
head, style, script, title, meta, link, base, noscript, template, area, param, map { display: none; }
body { display: block; margin: 8px; }

p, address, article, aside, center, dir, div, dl, dt, fieldset, figcaption, figure, footer, form, header,
hgroup, main, menu, nav, section, details, summary, legend { display: block; }
p, dl, figure { margin-top: 1em; margin-bottom: 1em; }
blockquote { display: block; margin: 1em 40px; }
dd { display: block; margin-left: 40px; }
address { font-style: italic; }
center { text-align: center; }
fieldset { margin: 0 2px; padding: 0.35em 0.75em 0.625em; border: 2px groove #c0c0c0; }

h1 { display: block; font-size: 2em; font-weight: bold; margin-top: 0.67em; margin-bottom: 0.67em; }
h2 { display: block; font-size: 1.5em; font-weight: bold; margin-top: 0.83em; margin-bottom: 0.83em; }
h3 { display: block; font-size: 1.17em; font-weight: bold; margin-top: 1em; margin-bottom: 1em; }
h4 { display: block; font-size: 1em; font-weight: bold; margin-top: 1.33em; margin-bottom: 1.33em; }
h5 { display: block; font-size: 0.83em; font-weight: bold; margin-top: 1.67em; margin-bottom: 1.67em; }
h6 { display: block; font-size: 0.67em; font-weight: bold; margin-top: 2.33em; margin-bottom: 2.33em; }

pre, xmp, listing, plaintext { display: block; font-family: monospace; white-space: pre; margin-top: 1em; margin-bottom: 1em; }
b, strong { font-weight: bold; }
i, em, cite, var, dfn { font-style: italic; }
tt, code, kbd, samp { font-family: monospace; }
u, ins { text-decoration: underline; }
s, strike, del { text-decoration: line-through; }
big { font-size: larger; }
small { font-size: smaller; }
sub { vertical-align: sub; font-size: smaller; }
sup { vertical-align: super; font-size: smaller; }
nobr { white-space: nowrap; }

a[href] { color: #0000ee; text-decoration: underline; cursor: pointer; }

hr { display: block; height: 0; margin: 0.5em auto; border-top: 1px solid #a0a0a0; border-bottom: 1px solid #e0e0e0; }

ul, menu, dir { display: block; list-style-type: disc; margin-top: 1em; margin-bottom: 1em; padding-left: 40px; }
ol { display: block; list-style-type: decimal; margin-top: 1em; margin-bottom: 1em; padding-left: 40px; }
li { display: list-item; }
ul ul, ol ul, ul ol, ol ol { margin-top: 0; margin-bottom: 0; }
ul ul, ol ul { list-style-type: circle; }
ul ul ul, ol ul ul, ul ol ul, ol ol ul { list-style-type: square; }

table { display: table; border-collapse: separate; border-spacing: 2px; }
caption { display: table-caption; text-align: center; }
thead { display: table-header-group; vertical-align: middle; }
tbody { display: table-row-group; vertical-align: middle; }
tfoot { display: table-footer-group; vertical-align: middle; }
colgroup { display: table-column-group; }
col { display: table-column; }
tr { display: table-row; vertical-align: inherit; }
td, th { display: table-cell; vertical-align: inherit; padding: 1px; }
th { font-weight: bold; text-align: center; }
table[border] { border: 1px outset #808080; }
table[border] td, table[border] th { border: 1px inset #808080; }
table[border="0"], table[border="0"] td, table[border="0"] th { border-style: none; }

img { display: inline-block; }
button, input, select, textarea { display: inline-block; }
)css";
}

} // namespace platform::web
