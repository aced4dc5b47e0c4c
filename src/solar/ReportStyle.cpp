/*
 * Supplies the look of the HTML report as one constant style block, appended to the page text by a
 * single call. The rules cover the summary box, the sortable panel table with its energy colours,
 * and the animated explanation pages. They take effect through class names and the id panelTable,
 * so a name changed here must also change in the markup that uses it.
 */
#include "solar/ReportStyle.h"

namespace mx::solar
{

// Appends to out and keeps what is there. The text brings its own opening and closing style tags,
// so it must not be placed inside another style element.
void WriteHTMLStyles(std::string& out)
{
    // A raw string, so the quotes need no escaping and codes such as \2195, the sort arrow, reach
    // the browser unchanged; the text must not contain the closing delimiter. The energy row
    // colours carry the table's id and !important so that they win over the striping and hover
    // rules. The fixed table layout with hidden overflow clips long cells instead of widening
    // columns. The particles ignore the pointer, so they do not block clicks on the text, and are
    // positioned against the explanation page, which clips them at its edge.
    out += R"CSS(<style>
body{font-family:'Segoe UI',Tahoma,Geneva,Verdana,sans-serif;margin:0;padding:20px;background:#f0f4f8;color:#2d3748;}
.container{max-width:1400px;margin:0 auto;background:white;padding:20px;border-radius:12px;box-shadow:0 4px 20px rgba(0,0,0,0.08);}
h1,.created-by{text-align:center;color:#2c5282;}
.created-by{font-weight:bold;font-size:20px;margin-bottom:20px;}
.summary{background:linear-gradient(135deg,#ebf8ff,#bee3f8);padding:20px;border-radius:12px;margin-bottom:20px;}
.location-info{color:#2d3748;font-style:italic;}
.project-image{text-align:center;margin:20px 0;}
.project-image img{max-width:100%;border-radius:8px;}
table{width:98%;table-layout:fixed;border-collapse:collapse;margin:0 auto;}
th,td{padding:1px 2px;text-align:center;border:1px solid #e2e8f0;font-size:0.7em;overflow:hidden;}
th{background:linear-gradient(135deg,#4299e1,#3182ce);color:white;font-weight:bold;}
th.sortable{cursor:pointer;user-select:none;}
th.sortable:hover{background:linear-gradient(135deg,#3182ce,#2c5282);}
th.sortable::after{content:' \2195';opacity:0.5;}
th.sortable.asc::after{content:' \25B2';color:#ffd700;opacity:1;}
th.sortable.desc::after{content:' \25BC';color:#ffd700;opacity:1;}
tbody tr:nth-child(even){background:#f7fafc;}
tbody tr:hover{background:#edf2f7;}
table#panelTable tbody tr.energy-high{background:linear-gradient(135deg,#d4edda,#c3e6cb) !important;color:#2d3748 !important;}
table#panelTable tbody tr.energy-medium{background:linear-gradient(135deg,#fff3cd,#ffeaa7) !important;color:#2d3748 !important;}
table#panelTable tbody tr.energy-low{background:linear-gradient(135deg,#f8d7da,#f5c6cb) !important;color:#2d3748 !important;}
table#panelTable tbody tr.energy-uniform{background:linear-gradient(135deg,#e8f4f8,#d1ecf1) !important;color:#2d3748 !important;}
.number{text-align:right;}
.energy-indicator{display:inline-block;width:20px;height:20px;border-radius:50%;margin-right:10px;vertical-align:middle;}
.explanation-page{position:relative;overflow:hidden;margin-top:40px;padding:40px 0;border-radius:16px;color:#fff;background:linear-gradient(135deg,#1e3a8a,#3b82f6);}
.explanation-content{position:relative;max-width:1000px;margin:0 auto;padding:0 30px;animation:slideInUp 0.8s ease-out;}
.explanation-title{text-align:center;font-size:2.6em;margin:0 0 10px 0;animation:glow 2s ease-in-out infinite alternate;}
.explanation-subtitle{text-align:center;font-size:1.4em;}
.feature-block{color:#1f2937;background:rgba(255,255,255,0.85);border-radius:12px;padding:18px 24px;margin:16px 0;animation:slideInUp 0.8s ease-out;}
.feature-title{font-size:1.5em;margin:0 0 8px 0;}
.feature-text{font-size:1.2em;margin:0;line-height:1.6;}
.math-precision{font-family:'Courier New',monospace;}
.footer-text{text-align:center;font-style:italic;margin-top:20px;}
.floating-particles{position:absolute;inset:0;pointer-events:none;}
.particle{position:absolute;border-radius:50%;background:rgba(255,255,255,0.4);animation:float 6s ease-in-out infinite;}
@keyframes glow{from{text-shadow:0 0 5px rgba(255,255,255,0.3);}to{text-shadow:0 0 20px rgba(255,255,255,0.8);}}
@keyframes slideInUp{from{transform:translateY(30px);opacity:0;}to{transform:translateY(0);opacity:1;}}
@keyframes float{0%,100%{transform:translateY(0);}50%{transform:translateY(-20px);}}
</style>
)CSS";
}

} // namespace mx::solar
