# Built-in template data. Notation: resources/templates/README.md.

template BuildRiskTable
key 13 "廉政风险防控情况" TMP12000-0000-0000-0000-0000LZFXFKQK

page title="廉政风险防控情况" footnote="#"
layer weight=1 grid=24x8 widths=10,17,14,14,17,9,9,10
| 1 | 1 "工作岗位" 2 × 1 · 2 "工作内容" 2 × 1 · 3 "风险等级" 2 × 1 · 4 "廉政风险查找" 2 × 1 · 5 "制度防范" 2 × 1 · 6 "预警处置" 1 × 3 |
| 2 | 6 "时间" · 7 "原因" · 8 "措施" |
| 3–24 | 1 [1] · 2 [1] · 3 [1] · 4 [1] · 5 [1] · 6 [1] · 7 [1] · 8 [1] |
# A fixed-height note below the register.
layer height=45 grid=1x1
| 1 | 1 "备注：风险等级定为一、二、三等级，一级为红色△，二级为蓝色△，三级为绿色△。" |
