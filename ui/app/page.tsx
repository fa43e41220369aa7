export default function HomePage() {
  return <main id="home">KORVELINE J7</main>;
}
