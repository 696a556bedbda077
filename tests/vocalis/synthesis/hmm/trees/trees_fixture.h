// Small tree texts for the tree tests.
#pragma once

namespace speech::fenra::hmm {

// Three trees: one of three questions, one of a single question, one of a single leaf.
constexpr char kStreamBody[] = R"(QS C-a { "*-a+*","*-o+*" }
QS L-sil { "sil^*" }
QS R-n { "*+n=*" }
QS C-a { "*-x+*" }

{*}[2].stream[1, 2,3]
{
  0 C-a        -1     "mcp_s2_5"
 -1 L-sil  "mcp_s2_9" -2
 -2 R-n    "mcp_s2_7" 'mcp_s2_8'
}
{*}[3]
  0 R-n  "mcp_s3_1"  "mcp_s3_2"
{*}[4] "mcp_s4_11"
</mcp>)";

}  // namespace speech::fenra::hmm
