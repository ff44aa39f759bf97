// The findings of assembla --check: one per line "FILE:LINE:COLUMN: SEVERITY: MESSAGE", then
// the summary line.

const FINDING = /^[^:]*:(\d+):(\d+): (error|warning|note): (.*)$/;

// output: the text that --check wrote. Returns {findings: [{line, column, severity, message,
// text}], summary}; a line of another form goes to the summary.
export function parseFindings(output) {
  const findings = [];
  const other = [];
  for (const text of output.split('\n')) {
    if (text === '') continue;
    const match = FINDING.exec(text);
    if (match) {
      findings.push({ line: Number(match[1]), column: Number(match[2]), severity: match[3],
        message: match[4], text });
    } else {
      other.push(text);
    }
  }
  return { findings, summary: other.join('\n') };
}
