! Reads the equation journals <prefix>.jou1 and <prefix>.jou2 of a model of n unknowns as the
! solver's Fortran runtime reads them and reports, per record group, the count and the sum of
! the values' bit patterns (reals as 32-bit integers), and the status of the read past the end.
!   journal_reader <prefix> <n> <isym> <infinvs>
program journal_reader
  implicit none
  character(len=256) :: prefix, arg
  integer :: n, isym, infinvs, nsys, s, i, ios
  real, allocatable :: row(:), a(:, :)
  integer, allocatable :: ipiv(:)
  integer(8) :: total

  call get_command_argument(1, prefix)
  call get_command_argument(2, arg)
  read (arg, *) n
  call get_command_argument(3, arg)
  read (arg, *) isym
  call get_command_argument(4, arg)
  read (arg, *) infinvs
  allocate (row(n), a(n, n), ipiv(n))

  open (11, file=trim(prefix)//'.jou1', form='unformatted', status='old', action='read')
  total = 0
  do i = 1, n
    read (11, iostat=ios) row
    if (ios /= 0) then
      print '(a,i0)', 'jou1 read failed at record ', i
      stop 1
    end if
    total = total + sum(int(transfer(row, [0]), 8))
  end do
  read (11, iostat=ios) row
  print '(a,i0,1x,i0,1x,i0)', 'jou1 ', n, total, ios
  close (11)

  open (12, file=trim(prefix)//'.jou2', form='unformatted', status='old', action='read')
  nsys = 1
  if (isym /= 0) nsys = 2
  do s = 1, nsys
    read (12, iostat=ios) a
    if (ios /= 0) then
      print '(a,i0)', 'matrix read failed, system ', s
      stop 2
    end if
    print '(a,i0,1x,i0)', 'matrix ', s, sum(int(transfer(a, [0], n*n), 8))
    if (infinvs > 0) then
      read (12, iostat=ios) ipiv
      if (ios /= 0) then
        print '(a,i0)', 'pivot read failed, system ', s
        stop 3
      end if
      print '(a,i0,1x,i0,1x,i0,1x,i0)', 'pivots ', s, sum(int(ipiv, 8)), minval(ipiv), maxval(ipiv)
    end if
  end do
  read (12, iostat=ios) ipiv
  print '(a,i0)', 'end ', ios
  close (12)
end program journal_reader
