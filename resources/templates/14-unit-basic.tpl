# Built-in template data. Notation: resources/templates/README.md.

template BuildUnitBasicTable
key 14 "单位基本情况记载一览表" TMP14000-0000-0000-0000-0000DWJBQKJZ

# An empty footnote: the footer prints the fill-in date line.
page title="VELM单位基本情况记载一览表"
layer weight=3 grid=3x2 widths=47,53
| 1 | 1 "单位名称" · 2 [1] |
| 2 | 1 "单位级别" · 2 [1] |
| 3 | 1 "领导班子成员人数（含副科级干部）" · 2 [1] |
layer weight=15 grid=12x7 widths=15,17,15,11,14,14,14
| 1 | 1 "领导班子成员（含副科级干部）基本情况" 1 × 7 |
| 2 | 1 "姓   名" 2 × 1 · 2 "职   务" 2 × 1 · 3 "工作分工" 2 × 1 · 4 "惩诫情况" 1 × 4 |
| 3 | 4 "时间" · 5 "组织处理措施" · 6 "纪律处分措施" · 7 "刑事处理措施" |
| 4–12 | 1 [1] · 2 [1] · 3 [1] · 4 [1] · 5 [1] · 6 [1] · 7 [1] |
layer weight=4 grid=4x3 widths=32,34,34
| 1 | 1 "党风廉政建设责任制考核" 4 × 1 · 2 "时   间" · 3 "分   数" |
| 2–4 | 2 [1] · 3 [1] |
layer weight=3 grid=3x4 widths=32,18,24,26
| 1 | 1 "单位受通报、惩诫情况" 3 × 1 · 2 "时   间" · 3 "处理机关" · 4 "类   别" |
| 2–3 | 2 [1] · 3 [1] · 4 [1] |
layer weight=3 grid=3x4 widths=32,18,24,26
| 1 | 1 "下属单位受通报惩诫情况" 3 × 1 · 2 "时   间" · 3 "单   位" · 4 "类   别" |
| 2–3 | 2 [1] · 3 [1] · 4 [1] |
layer weight=6 grid=6x4 widths=32,18,24,26
| 1 | 1 "单位干部职工受通报惩诫情况" 6 × 1 · 2 "时   间" · 3 "单   位" · 4 "类   别" |
| 2–6 | 2 [1] · 3 [1] · 4 [1] |
