export default function DetailPage() {
  return <main id="detail">KORVELINE J7</main>;
}
