/** The options of a select built from an enumeration: one per code, in table order, with its label. */
export function CodeOptions<Code extends string>({ codes, labels }: { codes: readonly Code[]; labels: Readonly<Record<Code, string>> }) {
  return codes.map((code) => (
    <option key={code} value={code}>
      {labels[code]}
    </option>
  ));
}
